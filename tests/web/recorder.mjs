// Records, in the page, what the oracle draws on its canvas: each frame from
// one present (the core's gfx_present) to the next, with its texts
// (string, font, colour, alignment point, clip) and the box of every path the
// die's faces and clips are made of. Install with context.addInitScript.
export const RECORDER = () => {
  const P = CanvasRenderingContext2D.prototype;
  // dry: record without drawing, for sweeps over many frames.
  const rec = { frames: [], current: null, on: true, dry: false };
  const fresh = () => ({ texts: [], path: null, points: [], fills: 0, clips: 0, lineWidths: new Set() });
  rec.current = fresh();
  // Points in the oracle's own pixels: the transform only scales to the backing store.
  const grow = (x, y) => {
    rec.current.points.push(x, y);
    const m = rec.current.path;
    if (!m) rec.current.path = { l: x, t: y, r: x, b: y };
    else {
      m.l = Math.min(m.l, x); m.t = Math.min(m.t, y);
      m.r = Math.max(m.r, x); m.b = Math.max(m.b, y);
    }
  };
  const wrap = (name, before, drawing = false) => {
    const real = P[name];
    P[name] = function (...args) {
      if (rec.on && this.canvas.id === 'frame') before.call(this, ...args);
      if (drawing && rec.dry) return undefined;
      return real.apply(this, args);
    };
  };
  for (const name of ['fillRect', 'stroke']) wrap(name, () => {}, true);
  wrap('moveTo', (x, y) => grow(x, y));
  wrap('lineTo', (x, y) => grow(x, y));
  wrap('fill', function () { rec.current.fills++; rec.current.lineWidths.add(this.lineWidth); }, true);
  wrap('clip', function () { rec.current.clips++; });
  wrap('fillText', function (text, x, y) {
    const m = this.measureText(text);
    rec.current.texts.push({
      text, x, y, font: this.font, colour: this.fillStyle, width: m.width,
      ascent: m.fontBoundingBoxAscent, descent: m.fontBoundingBoxDescent,
      transform: this.getTransform().a,
    });
  }, true);
  const present = () => {
    if (!rec.on) return;
    const f = rec.current;
    f.lineWidths = [...f.lineWidths];
    f.points = f.points.join(',');
    rec.frames.push(f);
    if (rec.frames.length > 400) rec.frames.shift();
    rec.current = fresh();
  };
  const instantiate = WebAssembly.instantiate;
  WebAssembly.instantiate = function (source, imports, ...rest) {
    const env = imports?.env;
    if (!env?.gfx_present) return instantiate.call(this, source, imports, ...rest);
    const real = env.gfx_present;
    const wrapped = { ...env, gfx_present: (...a) => { present(); return real(...a); } };
    return instantiate.call(this, source, { ...imports, env: wrapped }, ...rest);
  };
  window.__oracleRecord = rec;
};

export { FORCED_FACES, MANUAL_TICKS } from './init-scripts.mjs';

export const takeFrames = (page) => page.evaluate(() => {
  const rec = window.__oracleRecord;
  const frames = rec.frames;
  rec.frames = [];
  return frames;
});

// The size in CSS pixels of a recorded text's font ("600 32px Georgia" gives 32).
export const fontPx = (font) => Number(/(\d+(?:\.\d+)?)px/.exec(font)[1]);

// The page's core, for tests: its exports, the current layout and a paint.
export const LAYOUT_NAMES = ['header', 'title', 'questionCaption', 'headline', 'faceLine',
  'guidance', 'historyCaption', 'footer', 'die'];
export const CONTROL_NAMES = ['question', 'roll', 'sound', 'history'];
export const ARRANGEMENTS = ['desktop', 'fitted', 'column', 'landscape'];

// What the tests follow of the core rather than restate: the history's
// capacity and its placeholder, the die's face count, and the ground the
// frame is painted on (the page's own background, which the build makes from
// the core's colour). Read once: every page of a run serves this tree's build.
let coreRead = null;
export async function readCore(page) {
  coreRead ??= await page.evaluate(async () => {
    const api = await (await import('./oracle.js')).start();
    const { values, readText } = await import('./core.js');
    return {
      capacity: values.HISTORY_CAPACITY,
      faces: values.FACE_COUNT,
      placeholder: readText(api.core.oracle_history_placeholder(), -1),
      ground: getComputedStyle(document.documentElement).backgroundColor.match(/\d+/g).map(Number),
    };
  });
  return coreRead;
}

export async function readLayout(page) {
  const raw = await page.evaluate(async () => {
    const { start } = await import('./oracle.js');
    const api = await start();
    return [...api.layout(), api.core.oracle_die_scale()];
  });
  const out = { arrangement: ARRANGEMENTS[raw[0]], w: raw[1], h: raw[2], texts: {}, controls: {} };
  LAYOUT_NAMES.forEach((n, i) => {
    const [l, t, r, b] = raw.slice(3 + 4 * i, 7 + 4 * i);
    out.texts[n] = { l, t, r, b };
  });
  delete out.texts.die;
  const [dl, dt, dr, db] = raw.slice(3 + 4 * 8, 7 + 4 * 8);
  out.die = { l: dl, t: dt, r: dr, b: db };
  // The extent reaches as far each side of the centre pixel.
  out.dieScale = raw[raw.length - 1];
  out.dieCentre = { x: (dl + dr - 1) / 2, y: (dt + db - 1) / 2 };
  CONTROL_NAMES.forEach((n, i) => {
    const [x, y, w, h] = raw.slice(3 + 4 * 9 + 4 * i, 7 + 4 * 9 + 4 * i);
    out.controls[n] = { l: x, t: y, r: x + w, b: y + h };
  });
  return out;
}

export const overlaps = (a, b) => a.l < b.r && b.l < a.r && a.t < b.b && b.t < a.b;
export const inside = (a, b) => a.l >= b.l && a.t >= b.t && a.r <= b.r && a.b <= b.b;

// Records both sides of the drawing surface, frame by frame: every call the
// core makes through the page's drawing imports (gfx_text, gfx_font,
// gfx_polygon, gfx_clip, gfx_fill_rect, gfx_runs and the rest; texts read
// from the core's memory) and, under each, the canvas calls the page made for
// it, with the state they drew in: fill and stroke style, font, alignment,
// line width, the path and every clip in effect. Also the core's timer
// requests. Install with context.addInitScript; read with takeDrawing.
//
// Switches on window.__drawing, for pixel checks: textOnly (draw only the
// text item of this index in a frame, or none at -1; null: all) and noClip
// (text ignores the clips it sets).
//
// With window.__drawing.ask set, also every frame the page asks for: at the
// end of each task that called the core's invalidate, the whole frame the core
// would paint then, composed without touching the canvas and with the core's
// memory put back after, in log.asked. The engine may paint only some of them
// (under load one frame in a whole roll): these say what the page decided.
export const DRAWING = () => {
  const log = { frames: [], current: [], item: null, fonts: {}, timers: [], textOnly: null, noClip: false,
    textIndex: 0, ask: false, asked: [], dry: false, ticks: 0 };
  window.__drawing = log;

  // Every drawing import the core calls, decoded before the page runs it.
  const realInstantiate = WebAssembly.instantiate;
  WebAssembly.instantiate = async function instantiate(source, imports, ...rest) {
    const env = imports?.env;
    if (!env?.gfx_text) return realInstantiate.call(this, source, imports, ...rest);
    let memory = null;
    const ints = (ptr, n) => Array.from(new Int32Array(memory.buffer, ptr, n));
    const text = (ptr, length) => {
      const u32 = new Uint32Array(memory.buffer);
      let s = '';
      for (let i = 0; length < 0 || i < length; i++) {
        const c = u32[(ptr >>> 2) + i];
        if (c === 0) break;
        s += String.fromCodePoint(c > 0x10ffff ? 0xfffd : c);
      }
      return s;
    };
    const decode = {
      gfx_font: (id, height, weight, face) => ({ id, height, weight, face: text(face, -1) }),
      gfx_canvas_size: (w, h) => ({ w, h }),
      gfx_present: () => ({}),
      gfx_fill_rect: (l, t, r, b, colour) => ({ l, t, r, b, colour }),
      gfx_polygon: (ptr, count, fill, pen, width) => ({ points: ints(ptr, 2 * count), fill, pen, width }),
      gfx_runs: (ptr, count, colour) => ({ runs: ints(ptr, 4 * count), colour }),
      gfx_clip: (ptr, count) => ({ points: ints(ptr, 2 * count) }),
      gfx_text: (ptr, length, l, t, r, b, flags, font, colour) =>
        ({ text: text(ptr, length), l, t, r, b, flags, font, colour, index: log.textIndex++ }),
    };
    const wrapped = { ...env };
    for (const [name, read] of Object.entries(decode)) {
      const real = env[name];
      wrapped[name] = (...args) => {
        const call = { op: name, ...read(...args), canvas: [] };
        // A present says at which tick of the roll (or after it) it came, and
        // where the die's box was then.
        if (name === 'gfx_present' && exports) {
          Object.assign(call, { tick: log.ticks, rolling: exports.oracle_rolling(),
            die: ints(exports.oracle_layout() + 4 * (3 + 4 * 8), 4).join() });
        }
        if (log.dry) {
          log.current.push(call);
          return 0;
        }
        if (name === 'gfx_font') log.fonts[call.id] = call;
        log.current.push(call);
        log.item = call;
        try {
          return real(...args);
        } finally {
          log.item = null;
          if (name === 'gfx_present') {
            log.frames.push(log.current);
            if (log.frames.length > 100) log.frames.shift();
            log.current = [];
            log.textIndex = 0;
          }
        }
      };
    }
    for (const name of ['set_timer', 'kill_timer']) {
      const real = env[name];
      wrapped[name] = (...args) => {
        log.timers.push({ op: name, args, t: performance.now() });
        arming = name === 'set_timer';
        try {
          return real(...args);
        } finally {
          arming = false;
        }
      };
    }
    let exports = null;
    let askQueued = false;
    // The ticks of the core's timer since it was last set (the roll's start):
    // the interval the page makes for it counts its calls.
    let arming = false;
    const setInterval = window.setInterval;
    window.setInterval = function countedSetInterval(fn, ms, ...rest) {
      if (!arming) return setInterval.call(this, fn, ms, ...rest);
      log.ticks = 0;
      return setInterval.call(this, (...a) => { log.ticks++; return fn(...a); }, ms, ...rest);
    };
    const composeAsked = () => {
      askQueued = false;
      const saved = new Uint8Array(memory.buffer).slice();
      const [current, textIndex] = [log.current, log.textIndex];
      log.current = [];
      log.textIndex = 0;
      log.dry = true;
      try {
        // Forgets what the canvas shows, so the frame comes whole.
        exports.oracle_set_reduced_motion(matchMedia('(prefers-reduced-motion: reduce)').matches ? 1 : 0);
        exports.oracle_paint();
        log.asked.push(log.current);
        if (log.asked.length > 200) log.asked.shift();
      } finally {
        log.dry = false;
        new Uint8Array(memory.buffer).set(saved);
        [log.current, log.textIndex] = [current, textIndex];
      }
    };
    wrapped.invalidate = (...args) => {
      if (log.dry) return undefined;
      if (log.ask && !askQueued) {
        askQueued = true;
        queueMicrotask(composeAsked);
      }
      return env.invalidate(...args);
    };
    const result = await realInstantiate.call(this, source, { ...imports, env: wrapped }, ...rest);
    exports = (result instanceof WebAssembly.Instance ? result : result.instance).exports;
    memory = exports.memory;
    // Draws a text item as the core would, through the page's own import,
    // from a page of memory of its own (which the core's allocator, growing
    // from the memory's end, never hands out); returns the recorded call.
    let scratch = 0;
    log.drawText = (s, l, t, r, b, flags, font, colour) => {
      if (!scratch) scratch = memory.grow(1) * 65536;
      const cps = Array.from(s, (ch) => ch.codePointAt(0));
      new Uint32Array(memory.buffer, scratch, cps.length + 1).set([...cps, 0]);
      wrapped.gfx_text(scratch, cps.length, l, t, r, b, flags, font, colour);
      return log.current.pop();
    };
    return result;
  };

  // The canvas side: the state of each context as the page set it up.
  const P = CanvasRenderingContext2D.prototype;
  const states = new WeakMap();
  const stateOf = (ctx) => {
    let s = states.get(ctx);
    if (!s) {
      s = { clips: [], stack: [], path: [], sub: null };
      states.set(ctx, s);
    }
    return s;
  };
  // A new canvas size clears the context and all its state.
  for (const prop of ['width', 'height']) {
    const d = Object.getOwnPropertyDescriptor(HTMLCanvasElement.prototype, prop);
    Object.defineProperty(HTMLCanvasElement.prototype, prop, {
      ...d,
      set(v) {
        d.set.call(this, v);
        const ctx = this.__ctx2d;
        if (ctx) states.delete(ctx);
      },
    });
  }
  const getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (...args) {
    const ctx = getContext.apply(this, args);
    if (args[0] === '2d') this.__ctx2d = ctx;
    return ctx;
  };
  const mine = (ctx) => {
    if (ctx.canvas.id !== 'frame') return false;
    log.back = ctx.canvas;
    return true;
  };
  // The canvas's pixels in a box of device pixels (RGBA, row by row).
  log.read = (l, t, r, b) => log.back.getContext('2d').getImageData(l, t, r - l, b - t).data;
  const note = (entry) => {
    if (log.item) log.item.canvas.push(entry);
    else log.current.push({ op: 'canvas', canvas: [entry] });
  };
  const copyPath = (s) => s.path.map((p) => p.slice());
  const hook = (name, fn) => {
    const real = P[name];
    P[name] = function (...args) {
      if (!mine(this)) return real.apply(this, args);
      return fn.call(this, stateOf(this), () => real.apply(this, args), ...args);
    };
  };
  hook('save', (s, go) => { s.stack.push(s.clips.slice()); return go(); });
  hook('restore', (s, go) => { if (s.stack.length) s.clips = s.stack.pop(); return go(); });
  hook('beginPath', (s, go) => { s.path = []; s.sub = null; return go(); });
  hook('moveTo', (s, go, x, y) => { s.sub = [x, y]; s.path.push(s.sub); return go(); });
  hook('lineTo', (s, go, x, y) => {
    if (!s.sub) { s.sub = []; s.path.push(s.sub); }
    s.sub.push(x, y);
    return go();
  });
  hook('closePath', (s, go) => go());
  hook('rect', (s, go, x, y, w, h) => {
    s.path.push([x, y, x + w, y, x + w, y + h, x, y + h]);
    s.sub = null;
    return go();
  });
  hook('clip', function (s, go) {
    s.clips.push(copyPath(s));
    const inText = log.item?.op === 'gfx_text';
    if (inText && log.noClip) return undefined;
    return go();
  });
  hook('fill', function (s, go) {
    note({ op: 'fill', style: this.fillStyle, path: copyPath(s), clips: s.clips.slice() });
    return go();
  });
  hook('stroke', function (s, go) {
    note({ op: 'stroke', style: this.strokeStyle, width: this.lineWidth, path: copyPath(s), clips: s.clips.slice() });
    return go();
  });
  hook('fillRect', function (s, go, x, y, w, h) {
    note({ op: 'fillRect', style: this.fillStyle, rect: [x, y, w, h], clips: s.clips.slice() });
    return go();
  });
  hook('fillText', function (s, go, string, x, y, ...more) {
    note({
      op: 'fillText', text: string, x, y, more, style: this.fillStyle, font: this.font,
      align: this.textAlign, baseline: this.textBaseline, direction: this.direction,
      clips: s.clips.slice(), scale: [this.getTransform().a, this.getTransform().d],
    });
    const item = log.item;
    if (log.textOnly !== null && (!item || item.index !== log.textOnly)) return undefined;
    return go();
  });
};

// The frames recorded since the last call, each a list of the core's calls.
export const takeDrawing = (page) => page.evaluate(() => {
  const log = window.__drawing;
  const frames = log.frames;
  log.frames = [];
  return { frames, fonts: log.fonts, timers: log.timers.splice(0), asked: log.asked.splice(0) };
});
