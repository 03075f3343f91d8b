// The page's side of the oracle: the controls, the timer, the sound, the
// secure generator and a Canvas 2D drawing surface for the core in oracle.wasm.

const MIN_W = 860;
const MIN_H = 650;
const QUESTION_LIMIT = 240;  // UTF-16 code units, as the Windows edit box counts

// The core's window numbers (UiWindow).
const UI_QUESTION = 1;
const UI_ROLL = 2;
const UI_SOUND = 3;
const UI_HISTORY = 4;

const DT_CENTER = 0x1;
const DT_VCENTER = 0x4;
const DT_WORDBREAK = 0x10;
const DT_SINGLELINE = 0x20;

// The fonts the core asks for, then close ones most systems have.
const FONT_FALLBACKS = {
  'Georgia': 'Georgia, "DejaVu Serif", serif',
  'Segoe UI': '"Segoe UI", "DejaVu Sans", sans-serif',
};

// Fills u32[0] from the browser's cryptographic generator; 0 on success.
export function genRandom32(u32) {
  try {
    if (!globalThis.crypto || typeof globalThis.crypto.getRandomValues !== 'function') return 1;
    globalThis.crypto.getRandomValues(u32.subarray(0, 1));
    return 0;
  } catch {
    return 1;
  }
}

// A JS string cut to what the Windows box would hold: 240 UTF-16 code units,
// one fewer when the last would be the first half of a surrogate pair.
function boundQuestion(value) {
  if (value.length <= QUESTION_LIMIT) return value;
  let end = QUESTION_LIMIT;
  const last = value.charCodeAt(end - 1);
  if (last >= 0xd800 && last <= 0xdbff) end -= 1;
  return value.slice(0, end);
}

let started = null;

export function start() {
  if (!started) started = run();
  return started;
}

async function run() {
  const $ = (id) => document.getElementById(id);
  const stage = $('stage');
  const frame = $('frame');
  const controls = { [UI_QUESTION]: $('question'), [UI_ROLL]: $('roll'),
                     [UI_SOUND]: $('sound'), [UI_HISTORY]: $('history') };
  const question = controls[UI_QUESTION];
  const rollButton = controls[UI_ROLL];
  const soundButton = controls[UI_SOUND];
  const announce = $('announce');
  const errorDialog = $('error');

  const frameCtx = frame.getContext('2d', { alpha: false });
  const back = document.createElement('canvas');
  const ctx = back.getContext('2d', { alpha: false });
  let dpr = 1;

  let wasm = null;
  let u32 = null;
  let i32 = null;
  const views = () => {
    if (!u32 || u32.buffer !== wasm.memory.buffer) {
      u32 = new Uint32Array(wasm.memory.buffer);
      i32 = new Int32Array(wasm.memory.buffer);
    }
  };

  // wchar_t is a 32-bit code point here.
  function text(ptr, length) {
    views();
    let s = '';
    const base = ptr >>> 2;
    for (let i = 0; length < 0 || i < length; i++) {
      let c = u32[base + i];
      if (c === 0) break;
      if (c > 0x10ffff) c = 0xfffd;
      s += String.fromCodePoint(c);
    }
    return s;
  }

  // Drawing state as last handed to the canvas, so unchanged state is not set again.
  const colours = new Map();
  const css = (c) => {
    let s = colours.get(c);
    if (s === undefined) {
      s = `rgb(${c & 255},${(c >>> 8) & 255},${(c >>> 16) & 255})`;
      colours.set(c, s);
    }
    return s;
  };
  let fillNow = null;
  let strokeNow = null;
  let fontNow = null;
  let widthNow = null;
  // The clip the core has set, and whether the canvas has it yet: a clip
  // costs a mask, so it is only put on when something could cross it.
  let clip = null;
  let clipped = false;
  const forget = () => { fillNow = strokeNow = fontNow = widthNow = null; };
  const fill = (c) => { if (fillNow !== c) { ctx.fillStyle = css(c); fillNow = c; } };
  const stroke = (c) => { if (strokeNow !== c) { ctx.strokeStyle = css(c); strokeNow = c; } };
  const lineWidth = (w) => { if (widthNow !== w) { ctx.lineWidth = w; widthNow = w; } };

  const fonts = [{ css: `14px ${FONT_FALLBACKS['Segoe UI']}`, metrics: null }];
  const widths = new Map();
  const font = (id) => {
    const f = fonts[id] || fonts[0];
    if (fontNow !== f.css) { ctx.font = f.css; fontNow = f.css; }
    if (!f.metrics) {
      // The cell of a GDI font: ascent above the baseline, descent below it.
      const m = ctx.measureText('Hg');
      const em = f.em || 14;
      const ascent = m.fontBoundingBoxAscent ?? em * 0.93;
      const descent = m.fontBoundingBoxDescent ?? em * 0.24;
      f.metrics = { ascent: Math.round(ascent), cell: Math.round(ascent) + Math.round(descent) };
    }
    return f;
  };
  const measure = (f, s) => {
    const key = `${f.css}\u0000${s}`;
    let w = widths.get(key);
    if (w === undefined) {
      if (widths.size > 1024) widths.clear();
      w = ctx.measureText(s).width;
      widths.set(key, w);
    }
    return w;
  };

  function applyClip() {
    if (!clip || clipped) return;
    ctx.save();
    ctx.beginPath();
    ctx.moveTo(clip[0] + 0.5, clip[1] + 0.5);
    for (let i = 2; i < clip.length; i += 2) ctx.lineTo(clip[i] + 0.5, clip[i + 1] + 0.5);
    ctx.closePath();
    ctx.clip();
    clipped = true;
  }

  // Whether the clip (convex, in GDI pixel points) holds the whole box.
  function clipHolds(l, t, r, b) {
    const n = clip.length;
    let sign = 0;
    for (let i = 0; i < n; i += 2) {
      const ax = clip[i] + 0.5;
      const ay = clip[i + 1] + 0.5;
      const dx = clip[(i + 2) % n] + 0.5 - ax;
      const dy = clip[(i + 3) % n] + 0.5 - ay;
      for (const [x, y] of [[l, t], [r, t], [l, b], [r, b]]) {
        const w = dx * (y - ay) - dy * (x - ax);
        if (w === 0) return false;
        if (sign === 0) sign = Math.sign(w);
        else if (Math.sign(w) !== sign) return false;
      }
    }
    return true;
  }

  function path(p) {
    ctx.beginPath();
    ctx.moveTo(p[0], p[1]);
    for (let i = 2; i < p.length; i += 2) ctx.lineTo(p[i], p[i + 1]);
    ctx.closePath();
  }

  // A filled triangle with a pen of width 2d straddling its edges, as two fills
  // (a canvas stroke costs several times a fill): the pen's shape, the band
  // within d of the edges with rounded corners, then the brush inside it.
  function outlinedTriangle(p, fillColour, penColour, d) {
    let [ax, ay, bx, by, cx, cy] = p;
    const area = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
    if (area === 0) return false;
    if (area < 0) [bx, by, cx, cy] = [cx, cy, bx, by];
    const v = [ax, ay, bx, by, cx, cy];
    const n = [];  // outward unit normal of edge i (from corner i to i + 1)
    for (let i = 0; i < 3; i++) {
      const dx = v[(2 * i + 2) % 6] - v[2 * i];
      const dy = v[(2 * i + 3) % 6] - v[2 * i + 1];
      const len = Math.hypot(dx, dy);
      n.push(dy / len, -dx / len);
    }
    const outer = [];
    const inner = [];
    for (let i = 0; i < 3; i++) {
      const x = v[2 * i];
      const y = v[2 * i + 1];
      const j = (i + 2) % 3;  // the edge that ends here
      const [px, py, qx, qy] = [n[2 * j], n[2 * j + 1], n[2 * i], n[2 * i + 1]];
      let mx = px + qx;
      let my = py + qy;
      const ml = Math.hypot(mx, my);
      mx /= ml;
      my /= ml;
      // Round corner, approximated by its ends and middle.
      outer.push(x + px * d, y + py * d, x + mx * d, y + my * d, x + qx * d, y + qy * d);
      const k = d / (1 + px * qx + py * qy);
      inner.push(x - (px + qx) * k, y - (py + qy) * k);
    }
    path(outer);
    fill(penColour);
    ctx.fill();
    // Thinner than the pen: all of it is outline.
    const perimeter = Math.hypot(bx - ax, by - ay) + Math.hypot(cx - bx, cy - by) + Math.hypot(ax - cx, ay - cy);
    if (Math.abs(area) / perimeter > d) {
      path(inner);
      fill(fillColour);
      ctx.fill();
    }
    return true;
  }

  function wrap(f, s, width) {
    const lines = [];
    let line = '';
    for (const word of s.split(' ')) {
      const next = line === '' ? word : `${line} ${word}`;
      if (line !== '' && measure(f, next) > width) {
        lines.push(line);
        line = word;
      } else {
        line = next;
      }
    }
    lines.push(line);
    return lines;
  }

  function drawText(ptr, length, l, t, r, b, flags, fontId, colour) {
    const f = font(fontId);
    const s = text(ptr, length);
    const w = r - l;
    const { ascent, cell } = f.metrics;
    let lines;
    if (flags & DT_SINGLELINE) lines = [s.replace(/\r\n|\r|\n/g, ' ')];
    else if (flags & DT_WORDBREAK) lines = s.split(/\r\n|\r|\n/).flatMap((p) => wrap(f, p, w));
    else lines = s.split(/\r\n|\r|\n/);
    let top = t;
    if ((flags & DT_SINGLELINE) && (flags & DT_VCENTER)) top = t + Math.trunc((b - t - cell) / 2);
    const placed = [];
    let overflow = top < t || top + lines.length * cell > b;
    for (let i = 0; i < lines.length; i++) {
      const y = top + i * cell;
      if (y >= b) break;
      const lw = measure(f, lines[i]);
      const x = (flags & DT_CENTER) ? l + Math.trunc((w - lw) / 2) : l;
      if (x < l || x + lw > r) overflow = true;
      placed.push(lines[i], x, y + ascent);
    }
    if (clip && !clipped && placed.length) {
      let bl = Infinity;
      let br = -Infinity;
      for (let i = 0; i < placed.length; i += 3) {
        bl = Math.min(bl, placed[i + 1]);
        br = Math.max(br, placed[i + 1] + measure(f, placed[i]));
      }
      const bt = placed[2] - ascent;
      const bb = placed[placed.length - 1] - ascent + cell;
      if (!clipHolds(Math.max(bl, l), Math.max(bt, t), Math.min(br, r), Math.min(bb, b))) applyClip();
    }
    // Cut to the rectangle only when something reaches past it.
    if (overflow) {
      ctx.save();
      ctx.beginPath();
      ctx.rect(l, t, w, b - t);
      ctx.clip();
    }
    fill(colour);
    for (let i = 0; i < placed.length; i += 3) ctx.fillText(placed[i], placed[i + 1], placed[i + 2]);
    if (overflow) {
      ctx.restore();
      forget();
    }
  }

  let firstFrame = true;
  let paintQueued = false;
  let timer = null;
  let audio = null;
  let audioIdle = null;

  // The back buffer for a w x h client area at the pixel ratio; 1 if resizing
  // it cleared the canvas and its state.
  function sizeBack(w, h) {
    const pw = Math.max(1, Math.round(w * dpr));
    const ph = Math.max(1, Math.round(h * dpr));
    if (back.width === pw && back.height === ph) return 0;
    back.width = pw;
    back.height = ph;
    ctx.setTransform(pw / w, 0, 0, ph / h, 0, 0);
    ctx.lineJoin = 'round';
    clip = null;
    clipped = false;
    forget();
    return 1;
  }

  function paint() {
    paintQueued = false;
    wasm.oracle_paint();
  }

  function beep() {
    if (!audio) return;
    try {
      if (audio.state !== 'running') audio.resume().catch(() => {});
      const t = audio.currentTime + 0.01;
      const osc = audio.createOscillator();
      const gain = audio.createGain();
      osc.frequency.value = 880;
      gain.gain.setValueAtTime(0.0001, t);
      gain.gain.exponentialRampToValueAtTime(0.2, t + 0.01);
      gain.gain.exponentialRampToValueAtTime(0.0001, t + 0.09);
      osc.connect(gain).connect(audio.destination);
      osc.start(t);
      osc.stop(t + 0.1);
    } catch {
      // No sound is no failure: the roll goes on.
    }
  }

  // Some browsers let a context start or resume only in a user's gesture: it is
  // made when sound is switched on and woken by the gesture that starts a roll.
  // Between rolls it rests, since a running context costs CPU even in silence.
  function prepareAudio() {
    if (!audio) {
      const Context = globalThis.AudioContext || globalThis.webkitAudioContext;
      if (!Context) return;
      try {
        audio = new Context();
      } catch {
        audio = null;
        return;
      }
    }
    wakeAudio();
    if (!wasm.oracle_rolling()) restAudio();
  }

  function wakeAudio() {
    clearTimeout(audioIdle);
    if (audio && audio.state !== 'running') audio.resume().catch(() => {});
  }

  function restAudio() {
    clearTimeout(audioIdle);
    if (audio) audioIdle = setTimeout(() => audio.suspend().catch(() => {}), 300);
  }

  // A roll asked for by the user: the gesture also wakes the sound.
  function requestRoll() {
    wasm.oracle_roll();
    if (wasm.oracle_rolling() && wasm.oracle_sound_on()) wakeAudio();
  }

  function announceResult() {
    const parts = [wasm.oracle_headline(), wasm.oracle_face_line(), wasm.oracle_guidance()]
      .map((p) => text(p, -1).trim())
      .map((s) => (/[.!?…]$/.test(s) ? s : `${s}.`));
    announce.textContent = parts.join(' ');
  }

  function tick() {
    wasm.oracle_timer();
    if (wasm.oracle_rolling()) return;
    announceResult();
    restAudio();
  }

  const env = {
    gen_random: (ptr) => {
      views();
      return genRandom32(new Uint32Array(wasm.memory.buffer, ptr, 1));
    },
    message_box: (textPtr, titlePtr) => {
      $('error-title').textContent = text(titlePtr, -1);
      $('error-text').textContent = text(textPtr, -1);
      if (!errorDialog.open) errorDialog.showModal();
    },
    get_window_text: (window, ptr, size) => {
      views();
      const el = controls[window];
      let value = '';
      if (el) value = el.tagName === 'BUTTON' ? el.textContent : el.value;
      if (el === question) value = boundQuestion(value);
      let n = 0;
      for (const ch of value) {
        if (n >= size - 1) break;
        const c = ch.codePointAt(0);
        // A lone surrogate is no character: the C library refuses to format it.
        u32[(ptr >>> 2) + n++] = c >= 0xd800 && c <= 0xdfff ? 0xfffd : c;
      }
      u32[(ptr >>> 2) + n] = 0;
    },
    set_window_text: (window, ptr) => {
      const el = controls[window];
      if (!el) return;
      const s = text(ptr, -1);
      if (el.tagName === 'BUTTON') el.textContent = s;
      else el.value = s;
    },
    enable_window: (window, enable) => {
      const el = controls[window];
      if (el) el.disabled = !enable;
    },
    set_timer: (ms) => {
      clearInterval(timer);
      timer = setInterval(tick, ms);
    },
    kill_timer: () => {
      clearInterval(timer);
      timer = null;
    },
    message_beep: beep,
    invalidate: () => {
      if (paintQueued) return;
      paintQueued = true;
      // A frame painted meanwhile (paintNow) answers this request too.
      requestAnimationFrame(() => { if (paintQueued) paint(); });
    },
    place_control: (window, x, y, w, h) => {
      const s = controls[window].style;
      s.left = `${x}px`;
      s.top = `${y}px`;
      s.width = `${w}px`;
      s.height = `${h}px`;
    },

    gfx_font: (id, height, weight, facePtr) => {
      const face = text(facePtr, -1);
      const em = Math.abs(height);
      fonts[id] = { css: `${weight} ${em}px ${FONT_FALLBACKS[face] || `"${face}", sans-serif`}`,
                    em, metrics: null };
    },
    gfx_back_size: sizeBack,
    gfx_present: () => {
      if (frame.width !== back.width || frame.height !== back.height) {
        frame.width = back.width;
        frame.height = back.height;
      }
      frameCtx.drawImage(back, 0, 0);
      if (firstFrame) {
        firstFrame = false;
        performance.mark('oracle-first-frame');
      }
    },
    gfx_fill_rect: (l, t, r, b, colour) => {
      applyClip();
      fill(colour);
      ctx.fillRect(l, t, r - l, b - t);
    },
    gfx_polygon: (ptr, count, fillColour, penColour, penWidth) => {
      views();
      applyClip();
      // GDI's pixel (x, y) is the canvas square whose centre is (x + 0.5, y + 0.5).
      const p = Array.from(i32.subarray(ptr >>> 2, (ptr >>> 2) + 2 * count), (v) => v + 0.5);
      if (count === 3 && fillColour >= 0 && penColour >= 0 && outlinedTriangle(p, fillColour, penColour, penWidth / 2)) return;
      path(p);
      if (fillColour >= 0) {
        fill(fillColour);
        ctx.fill();
      }
      if (penColour >= 0) {
        stroke(penColour);
        lineWidth(penWidth);
        ctx.stroke();
      }
    },
    // Runs come cut to the clip already.
    gfx_runs: (ptr, count, colour) => {
      views();
      const base = ptr >>> 2;
      ctx.beginPath();
      for (let i = 0; i < count; i++) {
        const r = base + 4 * i;
        ctx.rect(i32[r], i32[r + 1], i32[r + 2], i32[r + 3]);
      }
      fill(colour);
      ctx.fill();
    },
    gfx_clip: (ptr, count) => {
      views();
      if (clipped) {
        ctx.restore();
        clipped = false;
        forget();
      }
      clip = count ? Array.from(i32.subarray(ptr >>> 2, (ptr >>> 2) + 2 * count)) : null;
    },
    gfx_text: drawText,
  };

  // The C library's stdio is linked for the formatted print but never touches a
  // file; its locale code asks for an environment, which is empty here.
  const ENOSYS = 52;
  const wasi = {
    fd_close: () => ENOSYS,
    fd_seek: () => ENOSYS,
    fd_write: () => ENOSYS,
    environ_sizes_get: (countPtr, sizePtr) => {
      views();
      u32[countPtr >>> 2] = 0;
      u32[sizePtr >>> 2] = 0;
      return 0;
    },
    environ_get: () => 0,
    proc_exit: (code) => {
      throw new Error(`oracle.wasm stopped (${code})`);
    },
  };

  // Client area = viewport, never below the window's minimum: smaller
  // viewports see the whole oracle scaled down.
  function fitStage() {
    const vw = document.documentElement.clientWidth || window.innerWidth;
    const vh = document.documentElement.clientHeight || window.innerHeight;
    const w = Math.max(vw, MIN_W);
    const h = Math.max(vh, MIN_H);
    dpr = window.devicePixelRatio || 1;
    stage.style.width = `${w}px`;
    stage.style.height = `${h}px`;
    frame.style.width = `${w}px`;
    frame.style.height = `${h}px`;
    const scale = Math.min(vw / w, vh / h);
    if (scale < 1) {
      const ox = Math.max(0, (vw - w * scale) / 2);
      stage.style.transform = `translate(${ox}px, 0) scale(${scale})`;
    } else {
      stage.style.transform = '';
    }
    return [w, h];
  }

  function resize() {
    wasm.oracle_size(...fitStage());
  }

  // The module compiles off the main thread; meanwhile the canvases get their
  // size and the font families are looked up, the slow parts of a first frame.
  const url = new URL('oracle.wasm', import.meta.url);
  const compiling = WebAssembly.compileStreaming(fetch(url))
    .catch(async () => WebAssembly.compile(await (await fetch(url)).arrayBuffer()));
  const [w0, h0] = fitStage();
  sizeBack(w0, h0);
  frame.width = back.width;
  frame.height = back.height;
  for (const family of Object.values(FONT_FALLBACKS)) {
    ctx.font = `18px ${family}`;
    ctx.measureText('Hg');
  }
  fontNow = null;
  const instance = await WebAssembly.instantiate(await compiling, {
    env, wasi_snapshot_preview1: wasi });
  wasm = instance.exports;

  // Space rolls unless the user is typing a question or is on the sound
  // button; on the roll button it rolls on the key-down alone, never again on
  // the key-up's click.
  const isSpace = (e) => e.key === ' ' || e.code === 'Space';
  document.addEventListener('keydown', (e) => {
    if (!isSpace(e) || e.altKey || e.metaKey || errorDialog.open) return;
    const focus = document.activeElement;
    if (focus === question || focus === soundButton) return;
    e.preventDefault();
    requestRoll();
  }, true);
  document.addEventListener('keyup', (e) => {
    if (isSpace(e) && document.activeElement === rollButton) e.preventDefault();
  }, true);

  rollButton.addEventListener('click', requestRoll);
  soundButton.addEventListener('click', () => {
    wasm.oracle_toggle_sound();
    if (wasm.oracle_sound_on()) prepareAudio();
  });
  $('error-ok').addEventListener('click', () => errorDialog.close());
  window.addEventListener('resize', resize);

  wasm.__wasm_call_ctors?.();
  wasm.oracle_create();
  resize();
  paint();

  if ('serviceWorker' in navigator) {
    navigator.serviceWorker.register(new URL('sw.js', import.meta.url)).catch(() => {});
  }

  return { paintNow: paint };
}

if (document.documentElement.dataset.noAutostart === undefined) start();
