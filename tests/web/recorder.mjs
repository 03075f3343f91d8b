// Records, in the page, what the oracle draws on its canvases: each frame from
// one present (the copy to the visible canvas) to the next, with its texts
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
      if (rec.on && this.canvas.id !== 'frame') before.call(this, ...args);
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
  const drawImage = P.drawImage;
  P.drawImage = function (...args) {
    if (rec.on && this.canvas.id === 'frame') {
      const f = rec.current;
      f.lineWidths = [...f.lineWidths];
      f.points = f.points.join(',');
      rec.frames.push(f);
      if (rec.frames.length > 400) rec.frames.shift();
      rec.current = fresh();
    }
    if (rec.dry) return undefined;
    return drawImage.apply(this, args);
  };
  window.__oracleRecord = rec;
};

// Draws the faces asked for: while window.__nextFaces holds numbers, each draw
// takes the next one (a value below 2^32 - 16, so it is never drawn again).
export const FORCED_FACES = () => {
  const real = Crypto.prototype.getRandomValues;
  window.__nextFaces = [];
  Crypto.prototype.getRandomValues = function getRandomValues(array) {
    if (window.__nextFaces.length && array instanceof Uint32Array && array.length === 1) {
      array[0] = window.__nextFaces.shift();
      return array;
    }
    return real.call(this, array);
  };
};

// The roll's interval never fires by itself: window.__tick() runs it once.
export const MANUAL_TICKS = () => {
  const real = window.setInterval;
  let callback = null;
  window.setInterval = function (fn, ms, ...rest) {
    if (ms !== 45) return real.call(this, fn, ms, ...rest);
    callback = fn;
    return -45;
  };
  const clear = window.clearInterval;
  window.clearInterval = function (id) {
    if (id === -45) callback = null;
    else clear.call(this, id);
  };
  window.__tick = () => { if (callback) callback(); };
};

export const takeFrames = (page) => page.evaluate(() => {
  const rec = window.__oracleRecord;
  const frames = rec.frames;
  rec.frames = [];
  return frames;
});

// The page's core, for tests: its exports, the current layout and a paint.
export const LAYOUT_NAMES = ['header', 'title', 'questionCaption', 'headline', 'faceLine',
  'guidance', 'historyCaption', 'footer', 'die'];
export const CONTROL_NAMES = ['question', 'roll', 'sound', 'history'];
export const ARRANGEMENTS = ['desktop', 'fitted', 'column', 'landscape'];

export async function readLayout(page) {
  const raw = await page.evaluate(async () => {
    const { start } = await import('./oracle.js');
    const api = await start();
    return api.layout();
  });
  const out = { arrangement: ARRANGEMENTS[raw[0]], w: raw[1], h: raw[2], texts: {}, controls: {} };
  LAYOUT_NAMES.forEach((n, i) => {
    const [l, t, r, b] = raw.slice(3 + 4 * i, 7 + 4 * i);
    out.texts[n] = { l, t, r, b };
  });
  delete out.texts.die;
  const [dl, dt, dr, db] = raw.slice(3 + 4 * 8, 7 + 4 * 8);
  out.die = { l: dl, t: dt, r: dr, b: db };
  CONTROL_NAMES.forEach((n, i) => {
    const [x, y, w, h] = raw.slice(3 + 4 * 9 + 4 * i, 7 + 4 * 9 + 4 * i);
    out.controls[n] = { l: x, t: y, r: x + w, b: y + h };
  });
  return out;
}

export const overlaps = (a, b) => a.l < b.r && b.l < a.r && a.t < b.b && b.t < a.b;
export const inside = (a, b) => a.l >= b.l && a.t >= b.t && a.r <= b.r && a.b <= b.b;
