// The core's drawing surface, straight on the visible canvas: the core draws a
// whole frame within one task, and the canvas shows only what a task left on
// it, so no half-drawn frame is ever seen. Colours come as 0x00BBGGRR.
import { int32s } from './core.js';
import { clipHolds, outlinedTriangle } from './geometry.js';

export function createSurface(frame) {
  const ctx = frame.getContext('2d', { alpha: false });
  let dpr = 1;
  let firstFrame = true;
  // Device pixels per layout pixel, and whether a box cuts what is drawn.
  let sx = 1;
  let sy = 1;
  let boxed = false;
  // Set when a lost context came back blank: the next frame must be whole.
  let blank = false;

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
  const font = (s) => { if (fontNow !== s) { ctx.font = s; fontNow = s; } };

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

  function path(p) {
    ctx.beginPath();
    ctx.moveTo(p[0], p[1]);
    for (let i = 2; i < p.length; i += 2) ctx.lineTo(p[i], p[i + 1]);
    ctx.closePath();
  }

  // Whether a clip is set that the canvas does not have yet; if so, clipFor
  // puts it on unless it holds the whole box about to be drawn.
  const clipPending = () => clip !== null && !clipped;
  function clipFor(l, t, r, b) {
    if (clipPending() && !clipHolds(clip, l, t, r, b)) applyClip();
  }

  // The canvas for a w x h client area at the pixel ratio; 1 if resizing it
  // cleared the canvas and its state.
  function sizeCanvas(w, h) {
    const pw = Math.max(1, Math.round(w * dpr));
    const ph = Math.max(1, Math.round(h * dpr));
    if (frame.width === pw && frame.height === ph && !blank) {
      // A zoom may keep the canvas's size and change its scale: the scale is
      // set anew, and the shell paints the new arrangement whole over it.
      if (pw / w !== sx || ph / h !== sy) {
        if (clipped) ctx.restore();
        clip = null;
        clipped = false;
        sx = pw / w;
        sy = ph / h;
        ctx.setTransform(sx, 0, 0, sy, 0, 0);
        forget();
      }
      return 0;
    }
    blank = false;
    frame.width = pw;
    frame.height = ph;
    sx = pw / w;
    sy = ph / h;
    ctx.setTransform(sx, 0, 0, sy, 0, 0);
    ctx.lineJoin = 'round';
    clip = null;
    clipped = false;
    forget();
    return 1;
  }

  // The canvas takes its size before anything is drawn.
  function prepare(w, h, ratio) {
    dpr = ratio;
    sizeCanvas(w, h);
  }

  const imports = {
    gfx_canvas_size: sizeCanvas,
    // Widened to whole device pixels, the cut is exact: inside it every pixel
    // comes out as a whole frame's would, and nothing outside is touched.
    gfx_box: (l, t, r, b) => {
      const dl = Math.floor(l * sx);
      const dt = Math.floor(t * sy);
      ctx.save();
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.beginPath();
      ctx.rect(dl, dt, Math.ceil(r * sx) - dl, Math.ceil(b * sy) - dt);
      ctx.clip();
      ctx.setTransform(sx, 0, 0, sy, 0, 0);
      boxed = true;
    },
    gfx_present: () => {
      if (boxed) {
        ctx.restore();
        boxed = false;
        forget();
      }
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
    // The core sends every polygon with a brush and a pen, both 24-bit
    // colours: each one is filled and outlined.
    gfx_polygon: (ptr, count, fillColour, penColour, penWidth) => {
      applyClip();
      // GDI's pixel (x, y) is the canvas square whose centre is (x + 0.5, y + 0.5).
      const p = Array.from(int32s(ptr, 2 * count), (v) => v + 0.5);
      const outlined = count === 3 ? outlinedTriangle(p, penWidth / 2) : null;
      if (outlined) {
        path(outlined.outer);
        fill(penColour);
        ctx.fill();
        if (outlined.inner) {
          path(outlined.inner);
          fill(fillColour);
          ctx.fill();
        }
        return;
      }
      path(p);
      fill(fillColour);
      ctx.fill();
      stroke(penColour);
      lineWidth(penWidth);
      ctx.stroke();
    },
    // Runs come cut to the clip already.
    gfx_runs: (ptr, count, colour) => {
      const r = int32s(ptr, 4 * count);
      ctx.beginPath();
      for (let i = 0; i < 4 * count; i += 4) ctx.rect(r[i], r[i + 1], r[i + 2], r[i + 3]);
      fill(colour);
      ctx.fill();
    },
    gfx_clip: (ptr, count) => {
      if (clipped) {
        ctx.restore();
        clipped = false;
        forget();
      }
      clip = count ? Array.from(int32s(ptr, 2 * count)) : null;
    },
  };

  return { ctx, imports, prepare, restored: () => { blank = true; }, setRatio: (r) => { dpr = r; }, ratio: () => dpr, fill, font, forget, clipPending, clipFor };
}
