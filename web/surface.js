// The core's drawing surface on a Canvas 2D back buffer, copied to the visible
// canvas on present. Colours come as 0x00BBGGRR.
import { int32s } from './core.js';
import { clipHolds, outlinedTriangle } from './geometry.js';

export function createSurface(frame) {
  const frameCtx = frame.getContext('2d', { alpha: false });
  const back = document.createElement('canvas');
  const ctx = back.getContext('2d', { alpha: false });
  let dpr = 1;
  let firstFrame = true;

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

  // The visible canvas takes the back buffer's size before anything is drawn.
  function prepare(w, h, ratio) {
    dpr = ratio;
    sizeBack(w, h);
    frame.width = back.width;
    frame.height = back.height;
  }

  const imports = {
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

  return { ctx, imports, prepare, setRatio: (r) => { dpr = r; }, fill, font, forget, clipPending, clipFor };
}
