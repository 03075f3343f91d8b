// The page's own text and clip rules at their exact edges, in Node without a
// browser: the word wrap and the cut of web/text.js with a line exactly as wide
// (or as tall) as its rectangle and one pixel more, the clip test of
// web/geometry.js with a box corner exactly on a face's edge, and the filter of
// web/core.js at the ends of the surrogate ranges. A canvas that measures every
// character 10 pixels wide stands in for the browser's.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { bindCore, readText, writeText, values } from '../../web/core.js';
import { createText } from '../../web/text.js';
import { clipHolds } from '../../web/geometry.js';

// A core with linear memory and the shared values text.js reads, and nothing else.
const memory = { buffer: new ArrayBuffer(1 << 16) };
const u32 = new Uint32Array(memory.buffer);
let heap = 16;
function put(s) {
  const ptr = heap * 4;
  for (const ch of s) u32[heap++] = ch.codePointAt(0);
  u32[heap++] = 0;
  return ptr;
}
const SHARED = { DT_CENTER: 0x1, DT_VCENTER: 0x4, DT_WORDBREAK: 0x10, DT_SINGLELINE: 0x20 };
const names = Object.keys(SHARED).map(put);
bindCore({
  memory,
  oracle_value_count: () => names.length,
  oracle_value_name: (i) => names[i],
  oracle_value: (i) => Object.values(SHARED)[i],
});
const { DT_CENTER, DT_VCENTER, DT_WORDBREAK, DT_SINGLELINE } = values;

const CHAR_W = 10;
const ASCENT = 15;
const CELL = 19;  // ascent 15 and descent 4

// Draws one text through the page's text import; returns what reached the canvas.
function draw(text, [l, t, r, b], flags, { clip = false } = {}) {
  const calls = [];
  const ctx = {
    font: '',
    measureText: (s) => ({ width: [...s].length * CHAR_W, fontBoundingBoxAscent: ASCENT, fontBoundingBoxDescent: CELL - ASCENT }),
    fillText: (s, x, y) => calls.push(['text', s, x, y]),
    save: () => calls.push(['save']),
    restore: () => calls.push(['restore']),
    beginPath: () => {},
    rect: (...a) => calls.push(['rect', ...a]),
    clip: () => calls.push(['cut']),
  };
  const surface = {
    ctx,
    font: (css) => { ctx.font = css; },
    fill: () => {},
    forget: () => {},
    clipPending: () => clip,
    clipFor: (...box) => calls.push(['clipFor', ...box]),
  };
  const { imports } = createText(surface);
  imports.gfx_font(1, -18, 400, put('Segoe UI'));
  imports.gfx_text(put(text), -1, l, t, r, b, flags, 1, 0);
  return {
    lines: calls.filter((c) => c[0] === 'text').map((c) => c.slice(1)),
    cut: calls.some((c) => c[0] === 'cut'),
    clipFor: calls.find((c) => c[0] === 'clipFor')?.slice(1),
  };
}

test('a line exactly as wide as its rectangle stays whole, one pixel less breaks it', () => {
  // "aaa bbb" is 70 pixels; "aaa bbb cc" 100.
  const cases = [
    ['exactly wide enough', 'aaa bbb', 70, DT_WORDBREAK, [['aaa bbb', 0, ASCENT]], false],
    ['one pixel short', 'aaa bbb', 69, DT_WORDBREAK, [['aaa', 0, ASCENT], ['bbb', 0, ASCENT + CELL]], false],
    ['second line exactly wide', 'aaa bbb cc', 60, DT_WORDBREAK, [['aaa', 0, ASCENT], ['bbb cc', 0, ASCENT + CELL]], false],
    ['second line one short', 'aaa bbb cc', 59, DT_WORDBREAK,
      [['aaa', 0, ASCENT], ['bbb', 0, ASCENT + CELL], ['cc', 0, ASCENT + 2 * CELL]], false],
    // A word wider than the rectangle keeps its own line and is cut.
    ['one word, exactly wide', 'abcdef', 60, DT_WORDBREAK, [['abcdef', 0, ASCENT]], false],
    ['one word, one too wide', 'abcdef', 59, DT_WORDBREAK, [['abcdef', 0, ASCENT]], true],
    // Centred: a line as wide as the rectangle starts at its left; the spare
    // pixels are halved and truncated.
    ['centred, exactly wide', 'aaa bbb', 70, DT_WORDBREAK | DT_CENTER, [['aaa bbb', 0, ASCENT]], false],
    ['centred, one spare', 'aaa bbb', 71, DT_WORDBREAK | DT_CENTER, [['aaa bbb', 0, ASCENT]], false],
    ['centred, two spare', 'aaa bbb', 72, DT_WORDBREAK | DT_CENTER, [['aaa bbb', 1, ASCENT]], false],
    ['centred, one short', 'aaa bbb', 69, DT_WORDBREAK | DT_CENTER, [['aaa', 19, ASCENT], ['bbb', 19, ASCENT + CELL]], false],
    // Unwrapped: exactly wide is not cut, one pixel more is.
    ['one line, exactly wide', 'aaa bbb', 70, 0, [['aaa bbb', 0, ASCENT]], false],
    ['one line, one too wide', 'aaa bbb', 69, 0, [['aaa bbb', 0, ASCENT]], true],
    ['centred line, too wide', 'aaa bbb', 68, DT_CENTER, [['aaa bbb', -1, ASCENT]], true],
  ];
  for (const [name, text, width, flags, lines, cut] of cases) {
    const got = draw(text, [0, 0, width, 100], flags);
    assert.deepEqual(got.lines, lines, name);
    assert.equal(got.cut, cut, `${name}: cut`);
  }
});

test('a last line exactly at its rectangle\'s bottom is whole, one pixel lower is cut or left out', () => {
  const cases = [
    // text, height, lines drawn, cut
    ['two lines, exactly two cells', 'aaa bbb', 2 * CELL, ['aaa', 'bbb'], false],
    ['two lines, one pixel short of two', 'aaa bbb', 2 * CELL - 1, ['aaa', 'bbb'], true],
    ['two lines, one pixel more than one', 'aaa bbb', CELL + 1, ['aaa', 'bbb'], true],
    ['two lines, exactly one cell', 'aaa bbb', CELL, ['aaa'], true],
    ['one line, exactly one cell', 'aaa', CELL, ['aaa'], false],
    ['one line, one pixel short', 'aaa', CELL - 1, ['aaa'], true],
  ];
  for (const [name, text, height, drawn, cut] of cases) {
    const got = draw(text, [0, 0, 35, height], DT_WORDBREAK);
    assert.deepEqual(got.lines.map((l) => l[0]), drawn, name);
    assert.equal(got.cut, cut, `${name}: cut`);
  }
  // Centred both ways on one line: a cell exactly as tall as the rectangle
  // sits at its top; one pixel less and it reaches past (half a pixel rounds to none).
  const vcases = [
    [CELL, 0, false], [CELL + 1, 0, false], [CELL + 2, 1, false], [CELL - 1, 0, true], [CELL - 2, -1, true],
  ];
  for (const [height, top, cut] of vcases) {
    const got = draw('yes', [0, 0, 30, height], DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    assert.deepEqual(got.lines, [['yes', 0, top + ASCENT]], `centred in ${height}`);
    assert.equal(got.cut, cut, `centred in ${height}: cut`);
  }
});

test('the box handed to a face\'s clip is the text\'s own, cut to its rectangle', () => {
  // "aaa" centred in 10..50: 30 wide at 15..45; "aaa bbb" at 10..80 in 10..80.
  assert.deepEqual(draw('aaa', [10, 20, 50, 60], DT_CENTER, { clip: true }).clipFor, [15, 20, 45, 20 + CELL]);
  assert.deepEqual(draw('aaa bbb', [10, 20, 80, 60], 0, { clip: true }).clipFor, [10, 20, 80, 20 + CELL]);
  assert.deepEqual(draw('aaa bbb', [10, 20, 79, 30], 0, { clip: true }).clipFor, [10, 20, 79, 30]);
  assert.equal(draw('aaa', [10, 20, 50, 60], 0).clipFor, undefined, 'no clip, no test');
});

test('a box corner exactly on a face\'s edge is not held by the clip; a hair inside it is', () => {
  // GDI points; their pixels' centres (+0.5) are the clip's corners on the
  // canvas. Both windings: the rule must not depend on it.
  const tri = [0, 0, 40, 0, 0, 40];  // corners at (0.5, 0.5), (40.5, 0.5), (0.5, 40.5)
  const back = [0, 0, 0, 40, 40, 0];
  const e = 1e-9;
  const cases = [
    ['well inside', [5, 5, 15, 15], true],
    ['left edge exactly', [0.5, 5, 10, 10], false],
    ['left edge, a hair in', [0.5 + e * 1e3, 5, 10, 10], true],
    ['top edge exactly', [5, 0.5, 10, 10], false],
    ['top edge, a hair in', [5, 0.5 + e * 1e3, 10, 10], true],
    // The sloping edge: x + y = 41.
    ['sloping edge exactly at the far corner', [5, 5, 20.5, 20.5], false],
    ['sloping edge, a hair in', [5, 5, 20.5 - e * 1e3, 20.5 - e * 1e3], true],
    ['first corner tested on an edge', [0.5, 0.5, 10, 10], false],
    ['corner on the clip\'s own corner', [0.5, 0.5, 0.5, 0.5], false],
    ['past the sloping edge', [5, 5, 21, 21], false],
    ['outside altogether', [50, 50, 60, 60], false],
  ];
  for (const [name, box, held] of cases) {
    assert.equal(clipHolds(tri, ...box), held, name);
    assert.equal(clipHolds(back, ...box), held, `${name}, other winding`);
  }
});

test('lone surrogates become U+FFFD at both ends of both ranges, their neighbours and pairs stay', () => {
  const cases = [
    [[0xd7ff], [0xd7ff]],
    [[0xd800], [0xfffd]],
    [[0xdbff], [0xfffd]],
    [[0xdc00], [0xfffd]],
    [[0xdfff], [0xfffd]],
    [[0xe000], [0xe000]],
    [[0xd800, 0xdc00], [0x10000]],
    [[0xdbff, 0xdfff], [0x10ffff]],
    [[0xdfff, 0xd800], [0xfffd, 0xfffd]],
    [[0xdc00, 0xdbff, 0x61], [0xfffd, 0xfffd, 0x61]],
  ];
  const ptr = 4096;
  for (const [units, want] of cases) {
    const s = String.fromCharCode(...units);
    writeText(ptr, 8, s);
    const name = units.map((u) => u.toString(16)).join(' ');
    assert.deepEqual([...u32.subarray(ptr / 4, ptr / 4 + want.length + 1)], [...want, 0], name);
  }
  // Back from the core: the last code point there is, and none beyond it.
  for (const [c, want] of [[0x10ffff, 0x10ffff], [0x110000, 0xfffd], [0xffffffff, 0xfffd]]) {
    u32.set([c, 0], ptr / 4);
    assert.equal(readText(ptr, -1).codePointAt(0), want, c.toString(16));
  }
});
