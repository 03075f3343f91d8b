// Reading and driving the oracle's page from a test.
import assert from 'node:assert/strict';
import { waitUntil } from './harness.mjs';
import { labelOf, UNSPOKEN } from './oracle-texts.mjs';
import { readCore } from './recorder.mjs';

// The history's capacity and placeholder and the die's face count, as the core
// has them, once a helper here has read a page.
let core = null;
const coreOf = async (page) => (core = await readCore(page));

// Records, in the page, every change of the roll button's disabled state with
// the history lines at that moment. The core enables the button and rewrites
// the history within one task, so an "enabled" entry already has the new line.
export async function startWatch(page) {
  await page.evaluate(() => {
    const roll = document.getElementById('roll');
    const history = document.getElementById('history');
    const entry = () => ({
      t: performance.now(),
      disabled: roll.getAttribute('aria-disabled') === 'true',
      lines: history.value,
    });
    const w = { events: [entry()] };
    w.observer = new MutationObserver(() => {
      const e = entry();
      if (e.disabled !== w.events[w.events.length - 1].disabled) w.events.push(e);
    });
    w.observer.observe(roll, { attributes: true, attributeFilter: ['aria-disabled'] });
    window.__oracleWatch = w;
  });
}

// Reads the watch and checks that rolls came one at a time: each disables the
// button with the history unchanged, then enables it with exactly one line
// more (or a new newest line once the history is full), 1 to 4 s later.
export async function readWatch(page) {
  const { capacity, placeholder } = await coreOf(page);
  const events = await page.evaluate(() => {
    const w = window.__oracleWatch;
    w.observer.takeRecords();
    return w.events;
  });
  const rolls = [];
  let start = null;
  for (let i = 1; i < events.length; i++) {
    const prev = events[i - 1], e = events[i];
    const prevLines = historyLines(prev.lines, placeholder), lines = historyLines(e.lines, placeholder);
    if (e.disabled) {
      assert.equal(e.lines, prev.lines, 'the history changed without a finished roll');
      start = e.t;
    } else {
      const grew = lines.length === prevLines.length + 1 ||
        (lines.length === capacity && prevLines.length === capacity);
      assert.ok(grew, `one roll changed the history from ${prevLines.length} to ${lines.length} lines`);
      assert.deepEqual(lines.slice(1), prevLines.slice(0, lines.length - 1),
        'a roll did more than put one line on top');
      const ms = e.t - start;
      assert.ok(ms >= 1000 && ms <= 4000, `a roll took ${ms.toFixed(0)} ms, not about 1260`);
      rolls.push({ ms, top: lines[0] });
    }
  }
  return { rolls, events };
}

// The history box's lines; before the first roll it holds the placeholder.
export function historyLines(value, placeholder) {
  if (value === placeholder) return [];
  const lines = value.split(/\r?\n/);
  assert.equal(lines.pop(), '', 'the history text does not end with a line break');
  return lines;
}

export async function readHistory(page) {
  const { placeholder } = await coreOf(page);
  return historyLines(await page.locator('#history').inputValue(), placeholder);
}

// Parses one history line "N - LABEL   |   QUESTION" and checks the label
// against the face; returns the face index and the question. The line comes
// from a page one of the helpers above has read.
export function parseLine(line) {
  assert.ok(core, 'parseLine before any page was read: the face count comes from the page\'s core');
  const m = /^(\d{1,2}) - /.exec(line);
  assert.ok(m, `not a history line: ${JSON.stringify(line)}`);
  const face = Number(m[1]) - 1;
  assert.ok(face >= 0 && face < core.faces, `face number ${face + 1} in ${JSON.stringify(line)}`);
  const rest = line.slice(m[0].length);
  const label = labelOf(face);
  assert.equal(rest.slice(0, label.length + 7), `${label}   |   `,
    `face ${face + 1} should carry "${label}": ${JSON.stringify(line)}`);
  return { face, question: rest.slice(label.length + 7) };
}

export function expectLine(line, question) {
  const parsed = parseLine(line);
  assert.equal(parsed.question, question === '' ? UNSPOKEN : question,
    `question in ${JSON.stringify(line)}`);
  return parsed;
}

export const rollDisabled = (page) => page.locator('#roll').evaluate((b) => b.getAttribute('aria-disabled') === 'true');

// Waits until the history holds `count` lines (capped at its capacity) and the
// roll button is enabled again.
export async function waitRollDone(page, count, timeout = 10000) {
  const { capacity, placeholder } = await coreOf(page);
  await waitUntil(page, ({ want, placeholder }) => {
    const v = document.getElementById('history').value;
    const n = v === placeholder ? 0 : v.split('\n').length - 1;
    return n === want && !(document.getElementById('roll').getAttribute('aria-disabled') === 'true');
  }, { want: Math.min(count, capacity), placeholder }, { timeout });
}

export async function waitRollStarted(page, timeout = 5000) {
  await waitUntil(page, () => (document.getElementById('roll').getAttribute('aria-disabled') === 'true'), null, { timeout });
}

// One roll by a click on the button; returns the new newest line.
export async function rollOnce(page) {
  const before = (await readHistory(page)).length;
  const watchTop = await page.locator('#history').inputValue();
  await page.locator('#roll').click();
  await waitRollStarted(page);
  if (before >= (await coreOf(page)).capacity) {
    await waitUntil(page, (old) => document.getElementById('history').value !== old &&
      !(document.getElementById('roll').getAttribute('aria-disabled') === 'true'), watchTop, { timeout: 10000 });
  } else {
    await waitRollDone(page, before + 1);
  }
  return (await readHistory(page))[0];
}

// Gives the focus to the page itself: a click on the painted stage, in the
// left margin beside the die.
export async function focusPage(page) {
  await page.mouse.click(12, 300);
  assert.equal(await activeId(page), 'BODY');
}

export const activeId = (page) =>
  page.evaluate(() => document.activeElement?.id || document.activeElement?.tagName || '');

// Reads the visible canvas through a copy, so that any kind of context on it
// can be read: the colours at the given points (in canvas pixels, CSS pixels
// times the device pixel ratio) and a digest of the whole picture.
async function readFrame(page, points, digest) {
  return page.evaluate(async ([pts, wantDigest]) => {
    const frame = document.getElementById('frame');
    const copy = document.createElement('canvas');
    copy.width = frame.width;
    copy.height = frame.height;
    const g = copy.getContext('2d', { willReadFrequently: true });
    g.drawImage(frame, 0, 0);
    const data = g.getImageData(0, 0, copy.width, copy.height).data;
    const colours = pts.map(([x, y]) => {
      const i = (y * copy.width + x) * 4;
      return [data[i], data[i + 1], data[i + 2]];
    });
    if (!wantDigest) return { colours };
    const hash = new Uint8Array(await crypto.subtle.digest('SHA-256', data));
    return { colours, digest: Array.from(hash, (b) => b.toString(16).padStart(2, '0')).join('') };
  }, [points, digest]);
}

export const canvasPixels = async (page, points) => (await readFrame(page, points, false)).colours;

// Tells whether anything on the canvas changed.
export const canvasDigest = async (page) => (await readFrame(page, [], true)).digest;

// The init scripts that stand in for the generator and the timer.
export { FAILING_GENERATOR, HOLDABLE_TICKS } from './init-scripts.mjs';

// Where a touch screen's overlay scroll bar is drawn: a strip this many CSS
// pixels wide down the right edge. Chromium flashes it for a moment after a
// page loads, over whatever lies there.
const OVERLAY_BAR_CSS = 6;
// How long a flashed bar may take to fade: well under a second when quiet.
const OVERLAY_FADE_MS = 10000;

// A screenshot of the viewport (kept at `path`), compared with the canvas it
// should show: every device pixel that no control covers (nor its focus ring,
// 4 CSS pixels around it) must be the canvas's pixel under it, exactly. Where
// the pixels that differ all lie in the overlay bar's strip, the bar is taken
// again until it has faded, within a bound. Needs a whole device pixel ratio
// and a still picture. Returns what it compared.
export async function screenShowsCanvas(page, path) {
  const end = Date.now() + OVERLAY_FADE_MS;
  for (let shots = 1; ; shots++) {
    const shot = await page.screenshot({ path });
    const seen = await compareShot(page, shot);
    assert.ok(Number.isInteger(seen.dpr), `a device pixel ratio of ${seen.dpr}`);
    assert.ok(seen.compared > 0.5 * seen.size[0] * seen.size[1], `only ${seen.compared} pixels of the screenshot compared`);
    const what = `${path}: ${seen.differing} of ${seen.compared} pixels on the screen are not the canvas's`;
    assert.equal(seen.differing - seen.inBar, 0, `${what}, ${seen.differing - seen.inBar} of them outside the scroll bar's strip, the first ${JSON.stringify(seen.first)}`);
    if (seen.differing === 0) {
      if (shots > 1) console.log(`${path}: an overlay scroll bar was drawn; shown as the canvas at shot ${shots}`);
      return seen;
    }
    assert.ok(Date.now() < end, `${what}, all in the scroll bar's strip, still drawn after ${OVERLAY_FADE_MS} ms (${shots} shots)`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

async function compareShot(page, shot) {
  return page.evaluate(async ([png, barCss]) => {
    const read = (source, w, h) => {
      const c = document.createElement('canvas');
      c.width = w;
      c.height = h;
      const g = c.getContext('2d', { willReadFrequently: true });
      g.drawImage(source, 0, 0);
      return g.getImageData(0, 0, w, h).data;
    };
    const bytes = Uint8Array.from(atob(png), (ch) => ch.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }), { colorSpaceConversion: 'none' });
    const screen = read(bitmap, bitmap.width, bitmap.height);
    const frame = document.getElementById('frame');
    const canvas = read(frame, frame.width, frame.height);
    const dpr = devicePixelRatio;
    const box = frame.getBoundingClientRect();
    const covered = ['question', 'roll', 'sound', 'history'].map((id) => {
      const r = document.getElementById(id).getBoundingClientRect();
      return [r.left - 4, r.top - 4, r.right + 4, r.bottom + 4];
    });
    let compared = 0;
    let differing = 0;
    let inBar = 0;
    const barFrom = bitmap.width - barCss * dpr;
    let first = null;
    for (let y = 0; y < bitmap.height; y++) {
      for (let x = 0; x < bitmap.width; x++) {
        const cx = x / dpr, cy = y / dpr;
        if (covered.some(([l, t, r, b]) => cx >= l && cx < r && cy >= t && cy < b)) continue;
        const fx = x - Math.round(box.left * dpr), fy = y - Math.round(box.top * dpr);
        const s = (y * bitmap.width + x) * 4;
        const f = (fy * frame.width + fx) * 4;
        const inFrame = fx >= 0 && fy >= 0 && fx < frame.width && fy < frame.height;
        compared++;
        if (!inFrame || screen[s] !== canvas[f] || screen[s + 1] !== canvas[f + 1] || screen[s + 2] !== canvas[f + 2]) {
          differing++;
          if (x >= barFrom) { inBar++; continue; }
          first ??= { x, y, screen: [screen[s], screen[s + 1], screen[s + 2]], canvas: inFrame ? [canvas[f], canvas[f + 1], canvas[f + 2]] : 'none' };
        }
      }
    }
    return { size: [bitmap.width, bitmap.height], dpr, compared, differing, inBar, first };
  }, [shot.toString('base64'), OVERLAY_BAR_CSS]);
}
