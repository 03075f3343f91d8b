// Text on the drawing surface, as GDI's DrawText places it: fonts and their
// cells, word wrap, centring, and cutting to the rectangle.
import { int32s, readText, values } from './core.js';

// The fonts the core asks for, then close ones most systems have.
const FONT_FALLBACKS = {
  'Georgia': 'Georgia, "DejaVu Serif", serif',
  'Segoe UI': '"Segoe UI", "DejaVu Sans", sans-serif',
};

const LINE_BREAK = /\r\n|\r|\n/;

export function createText(surface) {
  const { ctx } = surface;
  const fonts = [{ css: `14px ${FONT_FALLBACKS['Segoe UI']}`, metrics: null }];
  const widths = new Map();

  const font = (id) => {
    const f = fonts[id] || fonts[0];
    surface.font(f.css);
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

  // Breaks at runs of spaces, as DrawText does: a line keeps the runs inside
  // it, and the run at a break is dropped, so a centred line is centred on
  // its words alone.
  function wrap(f, s, width) {
    const lines = [];
    // Words and the runs of spaces between them, in turn: "a  b" is a, "  ", b.
    const parts = s.split(/( +)/);
    let line = parts[0];
    for (let i = 1; i < parts.length; i += 2) {
      const gap = parts[i];
      const word = parts[i + 1];
      const next = line + gap + word;
      if (line.trim() !== '' && word !== '' && measure(f, next) > width) {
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
    const s = readText(ptr, length);
    const w = r - l;
    const { ascent, cell } = f.metrics;
    let lines;
    if (flags & values.DT_SINGLELINE) lines = [s.replace(/\r\n|\r|\n/g, ' ')];
    else if (flags & values.DT_WORDBREAK) lines = s.split(LINE_BREAK).flatMap((p) => wrap(f, p, w));
    else lines = s.split(LINE_BREAK);
    let top = t;
    if ((flags & values.DT_SINGLELINE) && (flags & values.DT_VCENTER)) top = t + Math.trunc((b - t - cell) / 2);
    const placed = [];
    let overflow = top < t || top + lines.length * cell > b;
    for (let i = 0; i < lines.length; i++) {
      const y = top + i * cell;
      if (y >= b) break;
      const lw = measure(f, lines[i]);
      const x = (flags & values.DT_CENTER) ? l + Math.trunc((w - lw) / 2) : l;
      if (x < l || x + lw > r) overflow = true;
      placed.push(lines[i], x, y + ascent);
    }
    if (placed.length && surface.clipPending()) {
      let bl = Infinity;
      let br = -Infinity;
      for (let i = 0; i < placed.length; i += 3) {
        bl = Math.min(bl, placed[i + 1]);
        br = Math.max(br, placed[i + 1] + measure(f, placed[i]));
      }
      const bt = placed[2] - ascent;
      const bb = placed[placed.length - 1] - ascent + cell;
      surface.clipFor(Math.max(bl, l), Math.max(bt, t), Math.min(br, r), Math.min(bb, b));
    }
    // Cut to the rectangle only when something reaches past it.
    if (overflow) {
      ctx.save();
      ctx.beginPath();
      ctx.rect(l, t, w, b - t);
      ctx.clip();
    }
    surface.fill(colour);
    for (let i = 0; i < placed.length; i += 3) ctx.fillText(placed[i], placed[i + 1], placed[i + 2]);
    if (overflow) {
      ctx.restore();
      surface.forget();
    }
  }

  // Looks the font families up before the first frame needs them.
  function warm() {
    for (const family of Object.values(FONT_FALLBACKS)) {
      ctx.font = `18px ${family}`;
      ctx.measureText('Hg');
    }
    surface.forget();
  }

  // The ink of one line as drawText places it, measured in the font at the
  // size the canvas draws it (device pixels), in layout pixels rounded outward.
  // The ratio is the one the next frame is drawn at, which the core may ask
  // about before that frame sizes the canvas.
  const inks = new Map();
  function textInk(ptr, length, l, t, r, b, flags, fontId, out) {
    const f = font(fontId);
    const s = readText(ptr, length);
    const ratio = surface.ratio();
    const key = `${f.css}\u0000${ratio}\u0000${s}`;
    let m = inks.get(key);
    if (m === undefined) {
      ctx.save();
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.font = `${f.weight} ${f.em * ratio}px ${f.family}`;
      const d = ctx.measureText(s);
      ctx.restore();
      surface.forget();
      m = { left: -d.actualBoundingBoxLeft / ratio, right: d.actualBoundingBoxRight / ratio,
            ascent: d.actualBoundingBoxAscent / ratio, descent: d.actualBoundingBoxDescent / ratio };
      if (inks.size > 1024) inks.clear();
      inks.set(key, m);
    }
    const { ascent, cell } = f.metrics;
    const lw = measure(f, s);
    const x = (flags & values.DT_CENTER) ? l + Math.trunc((r - l - lw) / 2) : l;
    let top = t;
    if ((flags & values.DT_SINGLELINE) && (flags & values.DT_VCENTER)) top = t + Math.trunc((b - t - cell) / 2);
    const base = top + ascent;
    // Smoothing touches a device pixel more on every side.
    const fringe = 1 / ratio;
    const box = int32s(out, 4);
    box[0] = Math.floor(x + m.left - fringe);
    box[1] = Math.floor(base - m.ascent - fringe);
    box[2] = Math.ceil(x + m.right + fringe);
    box[3] = Math.ceil(base + m.descent + fringe);
  }

  const imports = {
    gfx_font: (id, height, weight, facePtr) => {
      const face = readText(facePtr, -1);
      const em = Math.abs(height);
      const family = FONT_FALLBACKS[face] || `"${face}", sans-serif`;
      fonts[id] = { css: `${weight} ${em}px ${family}`, em, weight, family, metrics: null };
    },
    gfx_text: drawText,
    gfx_text_ink: textInk,
  };

  return { imports, warm, fontCss: (id) => (fonts[id] || fonts[0]).css };
}
