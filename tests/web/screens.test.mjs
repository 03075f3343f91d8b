// The page on phones, tablets and desktops, both ways round, at pixel ratios 1
// to 3, with touch and with a mouse: the arrangement the core reports, the
// controls where it puts them, readable text, targets for a thumb, no sideways
// scrolling, and the die whole and clear of every text and control at every
// tick of a roll of every face.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { oracleSuite, outFile } from './harness.mjs';
import { RECORDER, FORCED_FACES, MANUAL_TICKS, readLayout, overlaps, inside, takeFrames, fontPx } from './recorder.mjs';
import { screenShowsCanvas } from './page.mjs';
import { labelOf } from './oracle-texts.mjs';

const suite = oracleSuite();

// width, height, pixel ratio, touch, the arrangement it gets
const SCREENS = [
  [320, 480, 2, true, 'column'],
  [360, 640, 3, true, 'column'],
  [390, 844, 3, true, 'column'],
  [412, 915, 2.625, true, 'column'],
  [640, 360, 3, true, 'landscape'],
  [844, 390, 3, true, 'landscape'],
  [768, 1024, 2, true, 'column'],
  [820, 1180, 2, true, 'column'],
  [1180, 820, 2, true, 'desktop'],
  [1024, 1366, 2, true, 'column'],
  [1280, 600, 1, false, 'landscape'],
  [1004, 701, 1, false, 'desktop'],
  [1920, 1017, 1, false, 'desktop'],
  [2560, 1440, 1.5, false, 'fitted'],
];

// The tallest band of the first screen (its top h rows, or the frame where it
// is shorter) that nothing drawn and no control reaches into, across the width.
function largestEmptyBand(parts, bottom) {
  const used = new Uint8Array(bottom);
  for (const p of parts) {
    for (let y = Math.max(0, Math.floor(p.t)); y < Math.min(bottom, Math.ceil(p.b)); y++) used[y] = 1;
  }
  let run = 0;
  let most = 0;
  for (let y = 0; y < bottom; y++) {
    run = used[y] ? 0 : run + 1;
    most = Math.max(most, run);
  }
  return most;
}

// The least size, in CSS pixels, of a text as drawn, by the item it is drawn
// in: the headline and title, body text, captions and the face line; on the
// die its labels and face numbers.
const LEAST = { header: 13, title: 24, questionCaption: 13, headline: 24, faceLine: 13, guidance: 16,
  historyCaption: 13, footer: 13 };
function leastSize(t, layout) {
  for (const [name, r] of Object.entries(layout.texts)) {
    if (t.x >= r.l && t.x <= r.r && t.y >= r.t && t.y <= r.b) return LEAST[name];
  }
  // The die's own texts shrink with a small die, down to 10 px.
  return 10;
}

// Rolls every face once, ticking the core by hand, and returns the recorded
// paths of each roll's frames and the texts of its last, at rest.
async function rollEveryFace(page) {
  return page.evaluate(async () => {
    const { start } = await import('./oracle.js');
    const api = await start();
    const { values } = await import('./core.js');
    const out = [];
    // Only the paths count here: nothing is drawn, so the sweep is quick.
    window.__oracleRecord.dry = true;
    for (let face = 0; face < values.FACE_COUNT; face++) {
      window.__oracleRecord.frames = [];
      window.__nextFaces.push(face);
      document.getElementById('roll').click();
      api.paintNow();
      for (let t = 0; t < 28; t++) {
        window.__tick();
        api.paintNow();
      }
      const frames = window.__oracleRecord.frames;
      out.push({ paths: frames.map((f) => f.path), rest: frames.at(-1).texts.map(({ text, x, y }) => ({ text, x, y })) });
    }
    window.__oracleRecord.dry = false;
    api.paintNow();
    return out;
  });
}

for (const [w, h, dpr, touch, arrangement] of SCREENS) {
  test(`${w} x ${h} at ${dpr}${touch ? ', touch' : ''}: ${arrangement}`, () =>
    suite.with({
      viewport: { width: w, height: h }, deviceScaleFactor: dpr, isMobile: touch, hasTouch: touch,
      initScripts: [RECORDER, FORCED_FACES, MANUAL_TICKS],
    }, async (page) => {
      const layout = await readLayout(page);
      assert.equal(layout.arrangement, arrangement);
      assert.equal(layout.w, w, 'the frame is as wide as the screen');

      const seen = await page.evaluate(() => {
        const box = (el) => {
          const r = el.getBoundingClientRect();
          return { l: r.left + scrollX, t: r.top + scrollY, r: r.right + scrollX, b: r.bottom + scrollY };
        };
        const frame = document.getElementById('frame');
        const controls = {};
        for (const id of ['question', 'roll', 'sound', 'history']) {
          const el = document.getElementById(id);
          controls[id] = { box: box(el), font: getComputedStyle(el).fontSize, visible: getComputedStyle(el).visibility };
        }
        const s = document.scrollingElement;
        return {
          frame: box(frame), backing: [frame.width, frame.height], controls,
          sideways: s.scrollWidth > innerWidth, docHeight: s.scrollHeight, innerHeight,
        };
      });
      assert.equal(seen.sideways, false, 'the page scrolls sideways');
      assert.deepEqual(seen.frame, { l: 0, t: 0, r: layout.w, b: layout.h }, 'one CSS pixel per layout pixel');
      assert.deepEqual(seen.backing, [Math.round(layout.w * dpr), Math.round(layout.h * dpr)]);
      assert.equal(seen.docHeight, layout.h, 'the page is as tall as the frame');
      for (const [id, c] of Object.entries(seen.controls)) {
        const want = layout.controls[id];
        for (const k of ['l', 't', 'r', 'b']) {
          assert.ok(Math.abs(c.box[k] - want[k]) < 0.01, `${id} at ${JSON.stringify(c.box)}, not ${JSON.stringify(want)}`);
        }
        assert.equal(c.visible, 'visible', `${id} is hidden`);
        assert.ok(parseFloat(c.font) >= 16, `${id}'s text is ${c.font}`);
      }
      const size = (id) => ({ w: seen.controls[id].box.r - seen.controls[id].box.l, h: seen.controls[id].box.b - seen.controls[id].box.t });
      if (arrangement !== 'desktop') {
        assert.ok(size('roll').h >= 48 && size('roll').w >= 160, `roll button ${JSON.stringify(size('roll'))}`);
        assert.ok(size('sound').h >= 44, `sound button ${JSON.stringify(size('sound'))}`);
        assert.ok(size('question').h >= 44, `question box ${JSON.stringify(size('question'))}`);
      }

      // Texts as shown: the canvas is drawn at one CSS pixel per layout pixel.
      const [frame] = (await takeFrames(page)).slice(-1);
      assert.ok(frame.texts.length >= 8, 'the frame drew its texts');
      const screen = { l: 0, t: 0, r: layout.w, b: layout.h };
      for (const t of frame.texts) {
        const least = leastSize(t, layout);
        assert.ok(fontPx(t.font) >= least, `"${t.text}" at ${t.font}`);
        assert.ok(Math.abs(t.transform - dpr) < 0.01, `the backing store at ${t.transform}, not the pixel ratio ${dpr}`);
        // Each line's cell: on the frame, and under no control.
        const cell = { l: t.x, t: t.y - t.ascent, r: t.x + t.width, b: t.y + t.descent };
        assert.ok(inside(cell, screen), `"${t.text}" at ${JSON.stringify(cell)} leaves the frame`);
        for (const [id, c] of Object.entries(layout.controls)) {
          assert.ok(!overlaps(cell, c), `"${t.text}" at ${JSON.stringify(cell)} under the ${id} control`);
        }
      }
      // The screen used whole: no more than 15 % of the first screen is left
      // empty between the parts as drawn (or below them), and where the frame
      // fits on it, the history box reaches down to the footer at its foot.
      const cells = frame.texts.map((t) => ({ t: t.y - t.ascent, b: t.y + t.descent }));
      const band = largestEmptyBand([...cells, layout.die, ...Object.values(layout.controls)], Math.min(h, layout.h));
      assert.ok(band <= 0.15 * h, `${band} rows of the first ${h} are empty`);
      if (arrangement !== 'desktop' && layout.h === h) {
        assert.ok(layout.texts.footer.b >= h - 12, `the footer ends at ${layout.texts.footer.b}, the screen at ${h}`);
      }
      console.log(`${w} x ${h}: die ${layout.die.b - layout.die.t} px, history ${layout.controls.history.b - layout.controls.history.t} px, largest empty band ${band} px`);
      for (const [id, c] of Object.entries(layout.controls)) {
        assert.ok(inside(c, screen), `the ${id} control at ${JSON.stringify(c)} leaves the frame`);
        // Not even a text's rectangle reaches under a control: a longer text would.
        for (const [name, r] of Object.entries(layout.texts)) {
          assert.ok(!overlaps(r, c), `the ${name} text's rectangle ${JSON.stringify(r)} under the ${id} control`);
        }
      }

      // The die at every tick of every face: on the screen, inside the extent the
      // core reports, and clear of the controls and (but for the window's own
      // arrangement, which the Windows program draws as it is) of every text.
      const rolls = await rollEveryFace(page);
      rolls.forEach(({ paths, rest }, face) => {
        // At rest the rolled face shows its whole label and number, however small the die.
        const onDie = rest.filter((t) => inside({ l: t.x, t: t.y, r: t.x, b: t.y }, layout.die) &&
          !Object.values(layout.texts).some((r) => inside({ l: t.x, t: t.y, r: t.x, b: t.y }, r))).map((t) => t.text);
        for (const want of [labelOf(face), String(face + 1)]) {
          assert.ok(onDie.includes(want), `face ${face + 1} at rest: "${want}" not on the die (${JSON.stringify(onDie)})`);
        }
        assert.equal(paths.length, 29, `face ${face + 1}: a frame for the start and each tick`);
        for (const p of paths) {
          const die = { l: p.l, t: p.t, r: p.r, b: p.b };
          assert.ok(inside(die, screen), `face ${face + 1}: the die at ${JSON.stringify(die)} leaves the screen`);
          assert.ok(inside(die, layout.die), `face ${face + 1}: the die at ${JSON.stringify(die)} leaves its extent ${JSON.stringify(layout.die)}`);
          for (const [id, c] of Object.entries(layout.controls)) {
            assert.ok(!overlaps(die, c), `face ${face + 1}: the die crosses the ${id} control`);
          }
          if (arrangement === 'desktop') continue;
          for (const [name, r] of Object.entries(layout.texts)) {
            assert.ok(!overlaps(die, r), `face ${face + 1}: the die crosses the ${name} text`);
          }
        }
      });

      // A phone upright: the die, the answer and the roll button on the first screen.
      if (arrangement === 'column' && w >= 360 && h >= 640 && w < 600) {
        assert.ok(layout.die.b <= h && layout.texts.headline.b <= h && layout.controls.roll.b <= h,
          `below the first screen: die ${layout.die.b}, answer ${layout.texts.headline.b}, roll ${layout.controls.roll.b}`);
      }
      // What the screen shows beside the controls is the canvas, at every whole pixel ratio.
      if (Number.isInteger(dpr)) await screenShowsCanvas(page, outFile(`screen-${w}x${h}.png`));
    }));
}
