// What the page draws against what the core asked for through the drawing
// surface, in every arrangement and state: each text item's lines, font,
// colour, place, wrap and cut; every fill, outline and pixel run; the clips.
// Then what the recording cannot see, read back from the canvas: the die's
// outline as wide as the core's pen, and text cut by a face's clip exactly
// where the face's pixels end.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { oracleSuite } from './harness.mjs';
import { TITLE, labelOf, ROLLING, WAITING } from './oracle-texts.mjs';
import { DRAWING, FORCED_FACES, MANUAL_TICKS, takeDrawing, readLayout, readCore, overlaps, inside } from './recorder.mjs';

const suite = oracleSuite();

// arrangement, width, height, pixel ratio
const SCREENS = [
  ['desktop', 1004, 701, 1],
  ['fitted', 860, 1000, 1],
  ['column', 390, 844, 3],
  ['landscape', 844, 390, 3],
];
const ROLLED = 8;  // "Maybe, but...", the longest label
const MID_ROLL = 11;

const DT = { CENTER: 0x1, VCENTER: 0x4, WORDBREAK: 0x10, SINGLELINE: 0x20 };
const hex = (c) => `#${[c & 255, (c >>> 8) & 255, (c >>> 16) & 255].map((v) => v.toString(16).padStart(2, '0')).join('')}`;

// A CSS font as the canvas reports it: weight (400 when left out), size, families.
function parseFont(css) {
  const m = /^(?:(?:italic|oblique|small-caps)\s+)*(?:(\d{3}|bold|normal)\s+)?(?:[a-z-]+\s+)*?(\d+(?:\.\d+)?)px\s+(.+)$/.exec(css);
  assert.ok(m, `not a font: ${css}`);
  const weight = m[1] === undefined || m[1] === 'normal' ? 400 : m[1] === 'bold' ? 700 : Number(m[1]);
  return { weight, size: Number(m[2]), families: m[3], first: m[3].split(',')[0].trim().replace(/^"|"$/g, '') };
}

// Drives the page by hand: a paint now, then a roll of ROLLED ticked to the
// given tick (0 for no roll); returns the frames of that paint.
async function drawState(page, ticks) {
  await page.evaluate(async ([face, n]) => {
    const api = await (await import('./oracle.js')).start();
    if (n > 0) {
      window.__nextFaces.push(face);
      document.getElementById('roll').click();
      for (let t = 0; t < n; t++) window.__tick();
    }
    api.paintNow();
  }, [ROLLED, ticks]);
  const { frames, fonts } = await takeDrawing(page);
  return { frame: frames.at(-1), fonts };
}

// Widths and font cells as the page's canvas measures them.
async function measure(page, fonts, strings) {
  return page.evaluate(([fs, ss]) => {
    const g = document.createElement('canvas').getContext('2d');
    const cells = {};
    for (const f of fs) {
      g.font = f;
      const m = g.measureText('Hg');
      const ascent = Math.round(m.fontBoundingBoxAscent);
      cells[f] = { ascent, cell: ascent + Math.round(m.fontBoundingBoxDescent) };
    }
    const widths = {};
    for (const [f, s] of ss) {
      g.font = f;
      widths[`${f}\u0000${s}`] = g.measureText(s).width;
    }
    return { cells, widths };
  }, [fonts, strings]);
}

const near = (a, b, eps = 1e-6) => Math.abs(a - b) <= eps;
const samePath = (a, b) => a.length === b.length && a.every((v, i) => near(v, b[i]));
const rectPath = (l, t, r, b) => [l, t, r, t, r, b, l, b];

// Signed distance from a point to a triangle's boundary, positive inside.
function triangleDistance(tri, x, y) {
  const [ax, ay, bx, by, cx, cy] = tri;
  const sign = Math.sign((bx - ax) * (cy - ay) - (by - ay) * (cx - ax));
  let inside = true;
  let best = Infinity;
  for (let i = 0; i < 3; i++) {
    const [px, py, qx, qy] = [tri[2 * i], tri[2 * i + 1], tri[(2 * i + 2) % 6], tri[(2 * i + 3) % 6]];
    const dx = qx - px, dy = qy - py;
    const len = Math.hypot(dx, dy);
    if (sign * (dx * (y - py) - dy * (x - px)) < 0) inside = false;
    const t = Math.max(0, Math.min(1, ((x - px) * dx + (y - py) * dy) / (len * len)));
    best = Math.min(best, Math.hypot(x - (px + t * dx), y - (py + t * dy)));
  }
  return inside ? best : -best;
}

// The lines a text item must show and where: the item's rule (GDI's
// DrawText) applied to the widths measured in its font.
function textRule(call, cells) {
  const { l, t, r, b, flags } = call;
  const paragraphs = flags & DT.SINGLELINE ? [call.text.replace(/\r\n|\r|\n/g, ' ')] : call.text.split(/\r\n|\r|\n/);
  return { l, t, r, b, flags, ...cells, paragraphs };
}

// Checks the drawn lines of one item against its paragraphs: without
// DT_WORDBREAK each paragraph is one line; with it, lines break at spaces
// only, each as long as fits (a lone word may be wider).
function checkBreaks(what, rule, drawn, w) {
  const out = [];
  let k = 0;
  for (const para of rule.paragraphs) {
    if (!(rule.flags & DT.WORDBREAK) || rule.flags & DT.SINGLELINE) {
      if (k < drawn.length) assert.equal(drawn[k], para, `${what}: a line that is not its paragraph`);
      out.push(para);
      k++;
      continue;
    }
    let p = 0;
    while (p < para.length || p === 0) {
      if (k >= drawn.length) return { lines: out, complete: false };
      const line = drawn[k];
      assert.ok(para.startsWith(line, p), `${what}: line ${JSON.stringify(line)} is not the text from ${p}`);
      const end = p + line.length;
      assert.ok(end === para.length || para[end] === ' ', `${what}: a break inside a word after ${JSON.stringify(line)}`);
      let q = end;
      while (para[q] === ' ') q++;
      // The spaces at a break are dropped, as DrawText drops them: a centred
      // line is centred on its words.
      if (q < para.length) assert.ok(!line.endsWith(' '), `${what}: ${JSON.stringify(line)} keeps the spaces at its break`);
      if (line.includes(' ') || line === '') {
        assert.ok(w(line) <= rule.r - rule.l, `${what}: ${JSON.stringify(line)} is ${w(line)} px wide in ${rule.r - rule.l}`);
      }
      if (q < para.length) {
        let e = q;
        while (e < para.length && para[e] !== ' ') e++;
        const longer = para.slice(p, e);
        assert.ok(w(longer) > rule.r - rule.l, `${what}: ${JSON.stringify(longer)} fits in ${rule.r - rule.l} px but was broken`);
      }
      out.push(line);
      k++;
      if (q >= para.length) break;
      p = q;
    }
  }
  assert.ok(drawn.length <= out.length, `${what}: ${drawn.length - out.length} lines more than the text has`);
  return { lines: out, complete: true };
}

// Every core call of a frame against the canvas calls the page made for it.
// Returns the text items as drawn, for the layout checks and pixel checks.
function checkFrame(where, frame, fonts, measured) {
  const items = [];
  let coreClip = null;  // the core's clip region, in canvas coordinates
  const cssFont = (spec, actual) => `${spec.weight} ${Math.abs(spec.height)}px ${parseFont(actual).families}`;
  const clipsAllowed = (clips, what, own) => {
    for (const c of clips) {
      if (c.length !== 1) assert.fail(`${what}: a clip of ${c.length} shapes`);
      if (own && samePath(c[0], own)) continue;
      assert.ok(coreClip, `${what}: a clip in effect that the core has not set: ${c[0]}`);
      assert.ok(samePath(c[0], coreClip), `${what}: clip ${c[0]}, not the core's region ${coreClip} through its pixels' centres`);
    }
  };
  for (const call of frame) {
    const what = `${where}: ${call.op}`;
    const drawing = call.canvas.filter((c) => ['fill', 'stroke', 'fillRect', 'fillText'].includes(c.op));
    switch (call.op) {
      case 'canvas':
        assert.deepEqual(drawing, [], `${where}: drawn on the canvas outside any call of the core`);
        break;
      case 'gfx_clip':
        assert.deepEqual(drawing, [], what);
        coreClip = call.points.length ? call.points.map((v) => v + 0.5) : null;
        break;
      case 'gfx_fill_rect': {
        assert.deepEqual(drawing.map((d) => [d.op, d.style, d.rect]),
          [['fillRect', hex(call.colour), [call.l, call.t, call.r - call.l, call.b - call.t]]], what);
        if (coreClip) assert.equal(drawing[0].clips.length, 1, `${what}: not cut to the core's clip`);
        clipsAllowed(drawing[0].clips, what);
        break;
      }
      case 'gfx_runs': {
        assert.equal(drawing.length, 1, `${what}: ${drawing.length} fills`);
        const [f] = drawing;
        assert.equal(f.style, hex(call.colour), `${what}: colour`);
        const want = [];
        for (let i = 0; i < call.runs.length; i += 4) {
          const [x, y, w, h] = call.runs.slice(i, i + 4);
          want.push(rectPath(x, y, x + w, y + h));
        }
        assert.deepEqual(f.path, want, `${what}: not the core's runs`);
        clipsAllowed(f.clips, what);
        break;
      }
      case 'gfx_polygon': {
        // The pen straddles the edges through the pixels' centres: the
        // outline reaches half the pen's width out and in.
        const p = call.points.map((v) => v + 0.5);
        const d = call.width / 2;
        const fills = drawing.filter((x) => x.op === 'fill');
        const strokes = drawing.filter((x) => x.op === 'stroke');
        for (const x of drawing) clipsAllowed(x.clips, what);
        const flat = p.length !== 6 ||
          (p[2] - p[0]) * (p[5] - p[1]) - (p[3] - p[1]) * (p[4] - p[0]) === 0;
        if (strokes.length || flat) {
          assert.deepEqual(fills.map((x) => [x.style, x.path]), [[hex(call.fill), [p]]], `${what}: the brush`);
          assert.deepEqual(strokes.map((x) => [x.style, x.width, x.path]), [[hex(call.pen), call.width, [p]]], `${what}: the pen`);
          break;
        }
        assert.ok(fills.length >= 1 && fills.length <= 2, `${what}: ${fills.length} fills`);
        const [outline, brush] = fills;
        assert.equal(outline.style, hex(call.pen), `${what}: the outline is not in the pen's colour`);
        assert.equal(outline.path.length, 1);
        const outer = outline.path[0];
        for (let i = 0; i < outer.length; i += 2) {
          const dist = -triangleDistance(p, outer[i], outer[i + 1]);
          assert.ok(near(dist, d, 1e-3), `${what}: the outline reaches ${dist.toFixed(3)} px out, not ${d}`);
        }
        const [ax, ay, bx, by, cx, cy] = p;
        const area = Math.abs((bx - ax) * (cy - ay) - (by - ay) * (cx - ax)) / 2;
        const inradius = (2 * area) / (Math.hypot(bx - ax, by - ay) + Math.hypot(cx - bx, cy - by) + Math.hypot(ax - cx, ay - cy));
        if (inradius > d) {
          assert.ok(brush, `${what}: no brush inside an outline of ${d} px in a face of inradius ${inradius.toFixed(2)}`);
          assert.equal(brush.style, hex(call.fill), `${what}: the brush's colour`);
          for (let i = 0; i < brush.path[0].length; i += 2) {
            const dist = triangleDistance(p, brush.path[0][i], brush.path[0][i + 1]);
            assert.ok(near(dist, d, 1e-3), `${what}: the outline reaches ${dist.toFixed(3)} px in, not ${d}`);
          }
        } else {
          assert.equal(brush, undefined, `${what}: a brush inside a face the pen covers`);
        }
        break;
      }
      case 'gfx_text': {
        const spec = fonts[call.font];
        assert.ok(spec, `${what}: font ${call.font} was never made`);
        const texts = drawing.filter((x) => x.op === 'fillText');
        assert.equal(texts.length, drawing.length, `${what}: drew more than text`);
        assert.ok(texts.length > 0, `${what}: ${JSON.stringify(call.text)} not drawn`);
        const font = cssFont(spec, texts[0].font);
        const w = (s) => {
          const v = measured.widths[`${font}\u0000${s}`];
          assert.ok(v !== undefined, `${what}: ${JSON.stringify(s)} was not measured`);
          return v;
        };
        const rule = textRule(call, measured.cells[font]);
        const label = `${where}: ${JSON.stringify(call.text)}`;
        for (const x of texts) {
          const f = parseFont(x.font);
          assert.deepEqual([f.weight, f.size, f.first], [spec.weight, Math.abs(spec.height), spec.face],
            `${label}: drawn in ${x.font}, not the core's font ${spec.weight} ${Math.abs(spec.height)}px ${spec.face}`);
          assert.equal(x.style, hex(call.colour), `${label}: drawn in ${x.style}, not the text colour ${hex(call.colour)}`);
          assert.ok(['start', 'left'].includes(x.align) && x.baseline === 'alphabetic' && x.direction !== 'rtl',
            `${label}: drawn with ${x.align}, ${x.baseline}, ${x.direction}`);
          assert.deepEqual(x.more, [], `${label}: squeezed to a width`);
        }
        const drawn = texts.map((x) => x.text);
        const { lines, complete } = checkBreaks(label, rule, drawn, w);
        const top = (call.flags & DT.SINGLELINE) && (call.flags & DT.VCENTER)
          ? call.t + Math.trunc((call.b - call.t - rule.cell) / 2) : call.t;
        // Lines whose top is at or below the bottom are not drawn; all others are.
        const shown = lines.filter((_, i) => top + i * rule.cell < call.b).length;
        assert.equal(texts.length, shown, `${label}: ${texts.length} lines drawn, ${shown} reach into the rectangle`);
        if (!complete) assert.ok(top + texts.length * rule.cell >= call.b, `${label}: lines missing`);
        let overflow = !complete || top < call.t || top + lines.length * rule.cell > call.b;
        const boxes = [];
        texts.forEach((x, i) => {
          const lw = w(x.text);
          const wantX = call.flags & DT.CENTER ? call.l + Math.trunc((call.r - call.l - lw) / 2) : call.l;
          assert.equal(x.x, wantX, `${label}: line ${i} at x ${x.x}, not ${wantX}${call.flags & DT.CENTER ? ' (centred)' : ''}`);
          assert.equal(x.y, top + i * rule.cell + rule.ascent, `${label}: line ${i}'s baseline`);
          if (x.x < call.l || x.x + lw > call.r) overflow = true;
          boxes.push({ l: x.x, t: top + i * rule.cell, r: x.x + lw, b: top + (i + 1) * rule.cell });
        });
        // Cut to the rectangle where anything reaches past it.
        const own = rectPath(call.l, call.t, call.r, call.b);
        for (const x of texts) {
          clipsAllowed(x.clips, label, own);
          if (overflow) assert.ok(x.clips.some((c) => samePath(c[0], own)), `${label}: reaches past its rectangle uncut`);
        }
        // Under the core's clip, either the canvas has it or every line lies inside.
        const crossing = coreClip !== null && boxes.some((bx) => {
          const box = { l: Math.max(bx.l, call.l), t: Math.max(bx.t, call.t), r: Math.min(bx.r, call.r), b: Math.min(bx.b, call.b) };
          return [[box.l, box.t], [box.r, box.t], [box.l, box.b], [box.r, box.b]].some(([x, y]) => triangleDistance(coreClip, x, y) < 0);
        });
        if (crossing) {
          for (const x of texts) {
            assert.ok(x.clips.some((c) => !samePath(c[0], own)), `${label}: reaches past the core's clip uncut`);
          }
        }
        items.push({ call, boxes, overflow, clipped: coreClip !== null, crossing, triangle: coreClip, scale: texts[0].scale });
        break;
      }
      default:
        break;
    }
  }
  return items;
}

// The fonts and strings a frame's checks measure.
function toMeasure(frame, fonts) {
  const fontList = new Set();
  const strings = [];
  for (const call of frame) {
    if (call.op !== 'gfx_text') continue;
    const x = call.canvas.find((c) => c.op === 'fillText');
    if (!x) continue;
    const spec = fonts[call.font];
    if (!spec) continue;
    const font = `${spec.weight} ${Math.abs(spec.height)}px ${parseFont(x.font).families}`;
    fontList.add(font);
    for (const c of call.canvas) if (c.op === 'fillText') strings.push([font, c.text]);
    // Every run of words of the text, for the check that each line is as long as fits.
    const words = call.text.split(' ');
    for (let i = 0; i < words.length; i++) {
      for (let j = i + 1; j <= words.length; j++) strings.push([font, words.slice(i, j).join(' ')]);
    }
  }
  return [[...fontList], strings];
}

// The area of a pixel's square [x, x + 1] x [y, y + 1] inside every one of
// the convex polygons (x, y pairs).
function coverage(x, y, polygons) {
  let poly = [[x, y], [x + 1, y], [x + 1, y + 1], [x, y + 1]];
  for (const p of polygons) {
    const n = p.length / 2;
    const [ax, ay, bx, by, cx, cy] = p;
    const sign = Math.sign((bx - ax) * (cy - ay) - (by - ay) * (cx - ax)) || 1;
    for (let i = 0; i < n && poly.length; i++) {
      const [px, py, qx, qy] = [p[2 * i], p[2 * i + 1], p[(2 * i + 2) % (2 * n)], p[(2 * i + 3) % (2 * n)]];
      const side = ([u, v]) => sign * ((qx - px) * (v - py) - (qy - py) * (u - px));
      const next = [];
      for (let k = 0; k < poly.length; k++) {
        const a = poly[k], b = poly[(k + 1) % poly.length];
        const sa = side(a), sb = side(b);
        if (sa >= 0) next.push(a);
        if ((sa >= 0) !== (sb >= 0)) {
          const t = sa / (sa - sb);
          next.push([a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1])]);
        }
      }
      poly = next;
    }
  }
  let area = 0;
  for (let k = 0; k < poly.length; k++) {
    const a = poly[k], b = poly[(k + 1) % poly.length];
    area += a[0] * b[1] - b[0] * a[1];
  }
  return Math.abs(area) / 2;
}

// How much of each text item's ink gets through its cut, pixel by pixel: the
// canvas without the item, with it, and with it drawn uncut. Where the
// uncut ink shows, the share of it that shows cut is the cut's coverage.
// Items are a frame's texts by index, repainted, or probes drawn on a frame.
async function inkThrough(page, jobs) {
  return page.evaluate(async (list) => {
    const api = await (await import('./oracle.js')).start();
    const log = window.__drawing;
    const shot = (job, only, noClip) => {
      log.textOnly = job.probe ? null : only;
      log.noClip = noClip;
      api.paintNow();
      if (job.probe && only !== -1) log.drawText(...job.probe);
      log.textOnly = null;
      log.noClip = false;
      return log.read(...job.box);
    };
    const results = list.map((job) => {
      const [A, B, C] = [shot(job, -1, false), shot(job, job.index, false), shot(job, job.index, true)];
      const out = [];
      const width = job.box[2] - job.box[0];
      for (let p = 0; p < A.length; p += 4) {
        let best = 0, k = 0;
        for (let c = 0; c < 3; c++) {
          const d = Math.abs(C[p + c] - A[p + c]);
          if (d > best) { best = d; k = c; }
        }
        if (best < 64) continue;
        out.push([job.box[0] + (p / 4) % width, job.box[1] + Math.floor(p / 4 / width), (B[p + k] - A[p + k]) / (C[p + k] - A[p + k])]);
      }
      return out;
    });
    api.paintNow();
    log.frames = [];
    return results;
  }, jobs);
}

// Checks items' ink, cut, against the area of each pixel inside their cut:
// the core's clip region and, where the text overflows, its rectangle.
async function checkCuts(page, where, items, probes = []) {
  const jobs = items.map((item, n) => {
    const [sx, sy] = item.scale;
    const ink = item.boxes.reduce((a, x) => ({ l: Math.min(a.l, x.l), t: Math.min(a.t, x.t), r: Math.max(a.r, x.r), b: Math.max(a.b, x.b) }),
      { l: Infinity, t: Infinity, r: -Infinity, b: -Infinity });
    const box = [Math.floor(ink.l * sx) - 4, Math.floor(ink.t * sy) - 4, Math.ceil(ink.r * sx) + 4, Math.ceil(ink.b * sy) + 4];
    return { index: item.call.index, box, probe: probes[n] ?? null };
  });
  const results = await inkThrough(page, jobs);
  const sum = { pixels: 0, cut: 0, worst: 0 };
  items.forEach((item, n) => {
    const [sx, sy] = item.scale;
    const { l, t, r, b } = item.call;
    const region = [];
    if (item.triangle) region.push(item.triangle.map((v, i) => v * (i % 2 ? sy : sx)));
    if (item.overflow) region.push(rectPath(l * sx, t * sy, r * sx, b * sy));
    for (const [x, y, alpha] of results[n]) {
      const want = coverage(x, y, region);
      if (want < 1) sum.cut++;
      const err = Math.abs(alpha - want);
      sum.worst = Math.max(sum.worst, err);
      assert.ok(err <= CUT_TOLERANCE, `${where}: ${JSON.stringify(item.call.text)}: ${(alpha * 100).toFixed(0)} % of the ink ` +
        `at device pixel ${x},${y}, which is ${(want * 100).toFixed(0)} % inside the cut`);
    }
    sum.pixels += results[n].length;
  });
  return sum;
}
const CUT_TOLERANCE = 0.15;

// The die's outline at rest, read back across the rolled face's level lower
// edge: in each of a few columns, the outline's share of every pixel summed
// over the pixels across the edge, against the face's grey above it and the
// grey (or background) below. Returns the width in layout pixels, the median
// over the columns.
async function outlineWidth(page, frame) {
  const polygons = frame.filter((c) => c.op === 'gfx_polygon');
  const front = polygons.at(-1);
  const p = front.points;
  const corners = [0, 1, 2].map((i) => [p[2 * i], p[2 * i + 1]]);
  const edge = [[0, 1], [1, 2], [2, 0]].map(([i, j]) => [corners[i], corners[j]]).find(([a, b]) => a[1] === b[1]);
  assert.ok(edge, 'the rolled face at rest has no level edge');
  const [[x0, y], [x1]] = edge;
  const below = [...polygons].reverse().find((c) => c !== front &&
    triangleDistance(c.points.map((v) => v + 0.5), (x0 + x1) / 2 + 0.5, y + 3.5) > 0);
  const background = frame.find((c) => c.op === 'gfx_fill_rect').colour;
  const grey = (c) => c & 255;
  const under = below ? grey(below.fill) : grey(background);
  const pen = grey(front.pen);
  const scale = frame.find((c) => c.op === 'gfx_text').canvas.find((c) => c.op === 'fillText').scale[1];
  const line = (y + 0.5) * scale;
  const reach = Math.ceil((front.width / 2 + 2) * scale);
  const columns = [0.2, 0.3, 0.4, 0.6, 0.7, 0.8].map((f) => Math.floor((Math.min(x0, x1) + Math.abs(x1 - x0) * f + 0.5) * scale));
  const rows = [Math.floor(line) - reach, Math.ceil(line) + reach];
  const reds = await page.evaluate(([cols, [top, bottom]]) =>
    cols.map((x) => Array.from(window.__drawing.read(x, top, x + 1, bottom)).filter((_, i) => i % 4 === 0)), [columns, rows]);
  const widths = reds.map((column) => column.reduce((sum, red, i) => {
    const centre = rows[0] + i + 0.5;
    const side = centre < line ? grey(front.fill) : under;
    return sum + (centre === line ? 1 : (red - side) / (pen - side));
  }, 0) / scale).sort((a, b) => a - b);
  return { width: (widths[2] + widths[3]) / 2, pen: front.width, widths };
}

// Text items the core could send, drawn through the page's own text import
// on a frame: where the rule cuts, wraps, centres and places.
// name, text, rectangle, flags, font (by its use)
const PROBES = [
  ['a word wider than its rectangle', 'Unbreakable', [100, 100, 160, 140], DT.WORDBREAK, 'body'],
  ['centred and wider than its rectangle', TITLE, [100, 150, 300, 200], DT.CENTER, 'title'],
  ['more lines than fit', 'one two three four five six seven', [100, 220, 200, 260], DT.WORDBREAK, 'body'],
  ['centred in too low a rectangle', 'Maybe, but...', [100, 300, 300, 310], DT.CENTER | DT.VCENTER | DT.SINGLELINE, 'headline'],
  ['line breaks, no wrap', 'first line\nsecond line', [400, 100, 700, 160], 0, 'body'],
  ['line breaks and wrap', 'one two three\r\nfour five six', [400, 180, 500, 280], DT.WORDBREAK, 'body'],
  ['one line of lines', 'one\ntwo', [400, 300, 700, 330], DT.SINGLELINE, 'small'],
  ['wrapped centred at runs of spaces', 'Tools  |  voskari.example/oracle  |  Space', [600, 400, 800, 480], DT.WORDBREAK | DT.CENTER, 'small'],
  ['a line to the last pixel', 'Yes', [600, 500, 900, 522], 0, 'body'],
];
const FONT_USES = { title: [-34, 400], body: [-18, 400], headline: [-32, 600], small: [-14, 400] };

test('the text rule, item by item: cut where it reaches out, wrapped at spaces, centred, one cell a line', () =>
  suite.with({ initScripts: [DRAWING, FORCED_FACES, MANUAL_TICKS] }, async (page) => {
    const { fonts } = await drawState(page, 0);
    const fontId = (use) => Object.values(fonts).find((f) => f.height === FONT_USES[use][0] && f.weight === FONT_USES[use][1]).id;
    const args = PROBES.map(([, text, [l, t, r, b], flags, use]) => [text, l, t, r, b, flags, fontId(use), 0xffffff]);
    const calls = await page.evaluate((list) => list.map((a) => window.__drawing.drawText(...a)), args);
    const measured = await measure(page, ...toMeasure(calls, fonts));
    const items = checkFrame('probe', calls, fonts, measured);
    const overflowing = PROBES.filter((_, i) => items[i].overflow).map((p) => p[0]);
    assert.deepEqual(overflowing, PROBES.slice(0, 4).map((p) => p[0]), 'the items that reach past their rectangles');
    // Two lines reach into the rectangle of the lines that do not fit; the
    // paragraphs of the wrapped items wrap.
    assert.deepEqual(items.map((i) => i.boxes.length > 2 ? 'more' : i.boxes.length), [1, 1, 2, 1, 2, 'more', 1, 'more', 1], 'lines drawn');
    const cuts = await checkCuts(page, 'probe', items.slice(0, 4), args.slice(0, 4));
    console.log(`${PROBES.length} items as the rule draws them; the ink of those cut read back at ${cuts.pixels} pixels, ` +
      `${cuts.cut} at the cut, within ${cuts.worst.toFixed(3)} of the rectangle's area`);
  }));

for (const [arrangement, w, h, dpr] of SCREENS) {
  test(`${arrangement} ${w} x ${h} at ${dpr}: every text, fill, outline and clip as the core asked, waiting, rolling and with a result`, () =>
    suite.with({ viewport: { width: w, height: h }, deviceScaleFactor: dpr, initScripts: [DRAWING, FORCED_FACES, MANUAL_TICKS] },
      async (page) => {
        const layout = await readLayout(page);
        assert.equal(layout.arrangement, arrangement);
        for (const [state, ticks] of [['waiting', 0], ['rolling', MID_ROLL], ['result', 28 - MID_ROLL]]) {
          const { frame, fonts } = await drawState(page, ticks);
          const where = `${arrangement}, ${state}`;
          const measured = await measure(page, ...toMeasure(frame, fonts));
          const items = checkFrame(where, frame, fonts, measured);
          const panel = items.filter((i) => !i.clipped);
          const die = items.filter((i) => i.clipped);
          assert.equal(panel.length, 8, `${where}: the text panel's eight items`);
          assert.ok(die.length >= 3, `${where}: ${die.length} texts on the die`);
          const texts = panel.map((i) => i.call.text);
          assert.ok(texts.includes(state === 'rolling' ? ROLLING : state === 'result' ? labelOf(8) : WAITING), `${where}: headline`);
          // The arrangement gives every item room: nothing cut, nothing
          // drawn over another item, a control or off the frame.
          const screen = { l: 0, t: 0, r: layout.w, b: layout.h };
          panel.forEach((a, i) => {
            const name = JSON.stringify(a.call.text);
            assert.equal(a.overflow, false, `${where}: ${name} does not fit its rectangle`);
            for (const box of a.boxes) {
              assert.ok(inside(box, screen), `${where}: ${name} leaves the frame`);
              for (const [id, c] of Object.entries(layout.controls)) {
                assert.ok(!overlaps(box, c), `${where}: ${name} at ${JSON.stringify(box)} under the ${id} control`);
              }
              for (const other of panel.slice(i + 1)) {
                for (const ob of other.boxes) {
                  assert.ok(!overlaps(box, ob), `${where}: ${name} over ${JSON.stringify(other.call.text)}`);
                }
              }
            }
          });
          if (state !== 'rolling') {
            const o = await outlineWidth(page, frame);
            assert.ok(Math.abs(o.width - o.pen) <= 0.3, `${where}: the outline is ${o.width.toFixed(2)} px wide (${o.widths.map((x) => x.toFixed(2))}), the pen ${o.pen}`);
            console.log(`${where}: the outline ${o.width.toFixed(2)} px wide across the rolled face's lower edge, the pen ${o.pen}`);
          }
          // The texts a face's clip cuts, read back.
          const cuts = await checkCuts(page, where, die.filter((i) => i.crossing));
          console.log(`${where}: ink of the die's texts read back at ${cuts.pixels} pixels, ${cuts.cut} at the cut, within ${cuts.worst.toFixed(3)} of the clip's area`);
          console.log(`${where}: ${items.length} texts (${die.filter((i) => i.crossing).length} cut by a face), ` +
            `${frame.filter((c) => c.op === 'gfx_polygon').length} faces, ${frame.filter((c) => c.op === 'gfx_runs').length} runs checked`);
        }
      }));
}

// The page's die draws a face's label, star or number only where it fits
// whole inside the face. Every face at rest and every tick of a roll, at a
// small and a large phone, a tablet and the desktop, at ratios 1, 2 and 3:
// each text the die draws, drawn alone and uncut, puts ink only on device
// pixels that lie whole inside its face; and at rest the rolled face shows
// its label and its number.
const DIE_TEXT_SCREENS = [[320, 568], [390, 844], [768, 1024], [1004, 701]];
for (const [w, h] of DIE_TEXT_SCREENS) {
  test(`${w} x ${h} at ratios 1, 2 and 3: the die's texts whole inside their faces, at rest and through a roll`, () =>
    suite.with({ viewport: { width: w, height: h }, initScripts: [DRAWING, FORCED_FACES, MANUAL_TICKS] }, async (page, session) => {
      for (const dpr of [1, 2, 3]) {
        const seen = await suite.open({ viewport: { width: w, height: h }, deviceScaleFactor: dpr, initScripts: [DRAWING, FORCED_FACES, MANUAL_TICKS] });
        try {
          await drawState(seen.page, 0);
          const labels = Array.from({ length: (await readCore(seen.page)).faces }, (_, i) => labelOf(i));
          const out = await seen.page.evaluate(dieTextsWhole, { labels, rolled: ROLLED });
          assert.deepEqual(out.faults.slice(0, 5), [], `${w} x ${h} at ${dpr}: ${out.faults.length} texts not whole in their faces`);
          assert.deepEqual(out.restMissing, [], `${w} x ${h} at ${dpr}: the rolled face's label or number left out at rest`);
          assert.ok(out.texts > 40, `${w} x ${h} at ${dpr}: only ${out.texts} texts on the die`);
          console.log(`${w} x ${h} at ${dpr}: ${out.frames} frames, ${out.texts} texts on the die, ink read back at ${out.pixels} device pixels, all inside their faces; ` +
            `font sizes ${out.sizes.join(', ')}`);
        } finally {
          await seen.finish();
        }
      }
      void page;
      void session;
    }));
}

// In the page: paints every face at rest and the ticks of one roll, and for
// each text the die draws (one drawn under a face's clip) reads back its ink
// drawn alone and uncut against the frame without texts.
async function dieTextsWhole({ labels, rolled }) {
  const api = await (await import('./oracle.js')).start();
  const log = window.__drawing;
  const ratio = devicePixelRatio;
  const out = { faults: [], restMissing: [], frames: 0, texts: 0, pixels: 0, sizes: new Set() };
  const inside = (tri, x, y) => {
    const [ax, ay, bx, by, cx, cy] = tri;
    const area = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
    const s = Math.sign(area);
    for (const [px, py, qx, qy] of [[ax, ay, bx, by], [bx, by, cx, cy], [cx, cy, ax, ay]]) {
      if (s * ((qx - px) * (y - py) - (qy - py) * (x - px)) < 0) return false;
    }
    return true;
  };
  const check = (where, rest) => {
    // A first paint of this state, so the ones compared repaint alike (and
    // number their texts alike).
    api.paintNow();
    log.frames = [];
    log.current = [];
    log.textOnly = -1;
    api.paintNow();
    const frame = log.frames.at(-1);
    out.frames++;
    // The texts drawn under a face's clip, with that face (GDI's pixels at
    // their centres: the canvas's clip lies half a pixel in).
    let clip = null;
    const items = [];
    for (const call of frame) {
      if (call.op === 'gfx_clip') clip = call.points.length === 6 ? call.points.map((v) => v + 0.5) : null;
      if (call.op === 'gfx_text' && clip) items.push({ call, clip });
    }
    if (rest) {
      const texts = items.map((i) => i.call.text);
      for (const want of [labels[rest.face], String(rest.face + 1)]) {
        if (!texts.includes(want)) out.restMissing.push(`${where}: "${want}" (drawn: ${JSON.stringify(texts)})`);
      }
    }
    const box = (c) => [Math.floor((c.l - 8) * ratio), Math.floor((c.t - 8) * ratio), Math.ceil((c.r + 8) * ratio), Math.ceil((c.b + 8) * ratio)]
      .map((v, i) => Math.max(0, Math.min(v, i % 2 ? log.back.height : log.back.width)));
    const plain = items.map((i) => log.read(...box(i.call)));
    for (let n = 0; n < items.length; n++) {
      const { call, clip: tri } = items[n];
      out.sizes.add(Math.abs(log.fonts[call.font].height));
      log.textOnly = call.index;
      log.noClip = true;
      api.paintNow();
      const [l, t, r] = box(call);
      const alone = log.read(...box(call));
      const width = r - l;
      out.texts++;
      for (let p = 0; p < alone.length; p += 4) {
        const d = Math.max(Math.abs(alone[p] - plain[n][p]), Math.abs(alone[p + 1] - plain[n][p + 1]), Math.abs(alone[p + 2] - plain[n][p + 2]));
        if (d < 16) continue;
        out.pixels++;
        const x = l + (p / 4) % width;
        const y = t + Math.floor(p / 4 / width);
        const whole = [[x, y], [x + 1, y], [x, y + 1], [x + 1, y + 1]].every(([u, v]) => inside(tri, u / ratio, v / ratio));
        if (!whole) {
          out.faults.push(`${where}: ${JSON.stringify(call.text)} (${Math.abs(log.fonts[call.font].height)} px in ${call.l}, ${call.t}, ${call.r}, ${call.b}) ` +
            `has ink at device pixel ${x},${y}, outside its face ${JSON.stringify(tri)}`);
          break;
        }
      }
      log.noClip = false;
    }
    log.textOnly = null;
  };
  const roll = (face) => {
    window.__nextFaces.push(face);
    document.getElementById('roll').click();
  };
  for (let face = 0; face < labels.length; face++) {
    roll(face);
    for (let t = 0; t < 28; t++) window.__tick();
    check(`face ${face + 1} at rest`, { face });
  }
  roll(rolled);
  for (let t = 1; t < 28; t++) {
    window.__tick();
    check(`tick ${t}`, null);
  }
  window.__tick();
  check(`face ${rolled + 1} at rest after the roll`, { face: rolled });
  log.frames = [];
  out.sizes = [...out.sizes].sort((a, b) => a - b);
  return out;
}
