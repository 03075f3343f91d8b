// The resting die read back from the canvas: the greys of the rolled face, its
// three neighbours and the ring of six, the outline and speckles, and the
// background around it; at start on face index 15, after a roll on the face
// the history names, in two window sizes and at two device pixel ratios.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { oracleSuite } from './harness.mjs';
import { canvasPixels, readHistory, rollOnce, parseLine } from './page.mjs';
import { restingDie, samplePoints, backgroundPoints, clearSpeckles } from './die.mjs';
import { RECORDER, FORCED_FACES, MANUAL_TICKS, readLayout, readCore } from './recorder.mjs';

const suite = oracleSuite();
const BACKGROUND = [23, 21, 19];
const OUTLINE = [126, 125, 121];

// Reads CSS pixels: at a device pixel ratio above 1, the first device pixel of each.
async function checkDie(page, face, W, H, dpr = 1) {
  const canvasPixelsAt = (p, pts) => canvasPixels(p, pts.map(([x, y]) => [x * dpr, y * dpr]));
  const layout = await readLayout(page);
  assert.equal(layout.arrangement, 'desktop', `${W} x ${H}: the arrangement`);
  const die = restingDie(face, layout);
  const byZ = [...die.faces].sort((a, b) => b.z - a.z);
  assert.equal(byZ[0].index, face);
  // Ten faces painted: the rolled one, three neighbours, six of the next ring.
  assert.deepEqual(byZ.map((f) => f.grey), [37, 32, 32, 32, 24, 24, 24, 24, 24, 24]);

  for (const f of die.faces) {
    const points = samplePoints(f);
    assert.ok(points.length >= 3, `face ${f.index}: only ${points.length} safe points`);
    const got = await canvasPixelsAt(page, points);
    got.forEach((rgb, i) => assert.deepEqual(rgb, [f.grey, f.grey, f.grey],
      `face index ${f.index} (z ${f.z.toFixed(3)}) at ${points[i]} with face ${face} at rest, ${W} x ${H}`));
  }
  const bg = backgroundPoints(die, layout);
  (await canvasPixelsAt(page, bg)).forEach((rgb, i) =>
    assert.deepEqual(rgb, BACKGROUND, `background at ${bg[i]}, ${W} x ${H}`));

  // The rolled face's lower edge is level: the 2-pixel outline crosses it with
  // at least one row in the outline's own colour, in every column away from
  // the corners.
  const front = byZ[0];
  const [, p1, p2] = front.corners;
  assert.equal(p1[1], p2[1], 'the rolled face\'s lower edge is not level');
  for (const x of [0.3, 0.4, 0.6, 0.7].map((t) => Math.round(p1[0] + (p2[0] - p1[0]) * t))) {
    const column = await canvasPixelsAt(page, [-2, -1, 0, 1].map((d) => [x, p1[1] + d]));
    assert.ok(column.some((rgb) => rgb.join() === OUTLINE.join()),
      `no outline at x ${x} around y ${p1[1]}: ${JSON.stringify(column)}`);
  }
  // Speckles show brighter than their face where no text lies over them.
  for (const f of byZ.slice(0, 4)) {
    for (const [x0, y0, x1, y1] of clearSpeckles(f)) {
      const around = [];
      for (let y = Math.min(y0, y1) - 1; y <= Math.max(y0, y1) + 1; y++) {
        for (let x = x0 - 1; x <= x1 + 1; x++) around.push([x, y]);
      }
      const brightest = Math.max(...(await canvasPixelsAt(page, around)).map((rgb) => rgb[0]));
      assert.ok(brightest >= f.grey + 20, `no speckle of face ${f.index} at ${x0},${y0}: brightest ${brightest}`);
    }
  }
}

test('the die rests on face index 15 at start, then on each rolled face', async () => {
  for (const [W, H, dpr, rolls] of [[1004, 701, 1, 2], [1600, 1000, 1, 2], [1004, 701, 2, 1]]) {
    await suite.with({ viewport: { width: W, height: H }, deviceScaleFactor: dpr }, async (page) => {
      await checkDie(page, 15, W, H, dpr);
      for (let i = 0; i < rolls; i++) {
        const { face } = parseLine(await rollOnce(page));
        await checkDie(page, face, W, H, dpr);
        console.log(`${W} x ${H}, device pixel ratio ${dpr}: face ${face + 1} at rest, greys, outline, speckles and background as drawn`);
      }
      assert.equal((await readHistory(page)).length, rolls);
    });
  }
});

// While the die tumbles only its box is painted again. After every tick of a
// roll to each of the twenty faces, the canvas is compared with a whole frame
// of the same tick drawn over it, in each arrangement at pixel ratios 1 and 3
// and at two fractional ones, where the die touches a text too. A box frame
// draws the same calls as the whole frame, cut to whole device pixels, so no
// pixel may differ by more than PIXEL_TOLERANCE levels in any channel: no
// face, label, outline or speckle moves, and nothing outside the box changes.
// The headline's pixels show each stage of the roll.
const PIXEL_TOLERANCE = 0;
const SWEEP = [
  ['desktop, the die over the history caption', 'desktop', 1004, 701, 1],
  ['desktop', 'desktop', 1004, 701, 3],
  ['fitted', 'fitted', 860, 1000, 1],
  ['fitted', 'fitted', 860, 1000, 3],
  ['phone', 'column', 390, 844, 1],
  ['phone', 'column', 390, 844, 3],
  ['phone on its side', 'landscape', 844, 390, 1],
  ['phone on its side', 'landscape', 844, 390, 3],
  ['zoomed to 110 %', 'landscape', 912, 637, 1.1],
  ['phone on its side', 'landscape', 844, 390, 2.625],
];

test('every tick of every face repaints only the die\'s box, and the canvas is a whole frame\'s', async () => {
  for (const [name, arrangement, width, height, dpr] of SWEEP) {
    await suite.with({ viewport: { width, height }, deviceScaleFactor: dpr,
                       initScripts: [RECORDER, FORCED_FACES, MANUAL_TICKS] }, async (page) => {
      assert.equal((await readLayout(page)).arrangement, arrangement, `${name}: the arrangement`);
      const { faces } = await readCore(page);
      const seen = await page.evaluate(async ([tolerance, faces]) => {
        const api = await (await import('./oracle.js')).start();
        const frame = document.getElementById('frame');
        const g = frame.getContext('2d');
        const snap = () => g.getImageData(0, 0, frame.width, frame.height).data;
        const [, w] = api.layout();
        // The die's extent in device pixels, two more on each side; the whole
        // canvas is compared once a roll.
        const k = frame.width / w;
        const [dl, dt, dr, db] = api.layout().slice(3 + 4 * 8, 7 + 4 * 8);
        const x0 = Math.max(0, Math.floor(dl * k) - 2), y0 = Math.max(0, Math.floor(dt * k) - 2);
        const x1 = Math.min(frame.width, Math.ceil(dr * k) + 2), y1 = Math.min(frame.height, Math.ceil(db * k) + 2);
        const snapDie = () => g.getImageData(x0, y0, x1 - x0, y1 - y0).data;
        const [hl, ht, hr, hb] = api.layout().slice(3 + 4 * 3, 7 + 4 * 3).map((v) => Math.round(v * frame.width / w));
        const headline = () => Array.from(g.getImageData(hl, ht, hr - hl, hb - ht).data).join();
        const whole = () => {
          // Any change of the arrangement's inputs makes the next frame whole.
          api.core.oracle_set_reduced_motion(0);
          api.paintNow();
        };
        const rec = window.__oracleRecord;
        const out = { faults: [], texts: [], frames: 0, worst: 0, stages: [], ended: [] };
        const compare = (face, tick) => {
          const everything = tick === 14;
          const [read, x, y, width] = everything ? [snap, 0, 0, frame.width] : [snapDie, x0, y0, x1 - x0];
          const box = read();
          const boxTexts = rec.frames[rec.frames.length - 1].texts.length;
          whole();
          const all = read();
          out.texts.push([boxTexts, rec.frames[rec.frames.length - 1].texts.length]);
          let n = 0;
          let first = null;
          for (let i = 0; i < all.length; i++) {
            const d = Math.abs(all[i] - box[i]);
            if (d > out.worst) out.worst = d;
            if (d > tolerance) { n++; first ??= [x + (i >> 2) % width, y + Math.floor((i >> 2) / width)]; }
          }
          out.frames++;
          if (n) out.faults.push([face, tick, n, first]);
        };
        api.paintNow();
        for (let face = 0; face < faces; face++) {
          const waiting = headline();
          window.__nextFaces.push(face);
          document.getElementById('roll').click();
          api.paintNow();
          const rolling = headline();
          for (let t = 1; t <= 27; t++) {
            rec.frames = [];
            window.__tick();
            api.paintNow();
            compare(face, t);
          }
          if (face === 7) {
            // A canvas lost and restored mid-roll comes back blank: it is painted whole.
            frame.width = frame.width;
            frame.dispatchEvent(new Event('contextrestored'));
            const restored = snap();
            whole();
            out.restored = snap().every((v, i) => v === restored[i]);
          }
          window.__tick();
          api.paintNow();
          out.ended.push(api.core.oracle_rolling());
          if (face === 0) out.stages = [waiting !== rolling, rolling !== headline(), waiting !== headline()];
        }
        return out;
      }, [PIXEL_TOLERANCE, faces]);
      assert.deepEqual(seen.ended, Array(faces).fill(0), `${name}: a roll did not end after 28 ticks`);
      assert.ok(seen.restored, `${name}: a canvas restored mid-roll is not painted whole`);
      for (const [face, tick, n, first] of seen.faults.slice(0, 5)) {
        assert.fail(`${name}: face index ${face}, tick ${tick}: ${n} bytes differ by more than ${PIXEL_TOLERANCE} from a whole frame, the first at device pixel ${first}`);
      }
      for (const [box, all] of seen.texts) assert.ok(box < all, `${name}: a tick drew ${box} texts, a whole frame ${all}`);
      assert.deepEqual(seen.stages, [true, true, true], `${name}: the headline does not show waiting, rolling and the result`);
      console.log(`${name}, ${width} x ${height} at ${dpr}: ${seen.frames} ticks of ${faces} faces compared with whole frames (the die's extent; all the canvas at tick 14), the largest difference ${seen.worst} levels`);
    });
  }
});

// Ink up to the die's box, in a colour of its own each tick: drawn last in
// every frame the core presents while window.__edgeInk.colour is set, over
// the box the core hands the page (its layout pixels, whose edges fall inside
// device pixels at fractional ratios).
const EDGE_INK = () => {
  const instantiate = WebAssembly.instantiate;
  WebAssembly.instantiate = function (source, imports, ...rest) {
    const env = imports?.env;
    if (!env?.gfx_box) return instantiate.call(this, source, imports, ...rest);
    const ink = window.__edgeInk = { colour: null, rect: null };
    const wrapped = { ...env, gfx_present: (...a) => {
      if (ink.colour !== null) env.gfx_fill_rect(...ink.rect, ink.colour);
      return env.gfx_present(...a);
    } };
    return instantiate.call(this, source, { ...imports, env: wrapped }, ...rest);
  };
};

// At each ratio, every tick's repaint of the die's box against a whole frame
// of the same tick, where something is drawn right up to the box's edges and
// changes from tick to tick, as a die that reached its box would: a device
// pixel that an edge cuts must be painted again whole, or the last tick's ink
// stays in it.
test('at pixel ratios 1.25, 1.5, 1.75, 2 and 3 the tick\'s box takes every device pixel its edges cut', async () => {
  for (const dpr of [1.25, 1.5, 1.75, 2, 3]) {
    await suite.with({ viewport: { width: 1004, height: 701 }, deviceScaleFactor: dpr,
                       initScripts: [RECORDER, FORCED_FACES, MANUAL_TICKS, EDGE_INK] }, async (page) => {
      const seen = await page.evaluate(async () => {
        const api = await (await import('./oracle.js')).start();
        const frame = document.getElementById('frame');
        const g = frame.getContext('2d');
        const k = frame.width / api.layout()[1];
        const box = api.layout().slice(3 + 4 * 8, 7 + 4 * 8);
        const [x0, y0] = box.slice(0, 2).map((v) => Math.max(0, Math.floor(v * k) - 2));
        const x1 = Math.min(frame.width, Math.ceil(box[2] * k) + 2), y1 = Math.min(frame.height, Math.ceil(box[3] * k) + 2);
        const read = () => g.getImageData(x0, y0, x1 - x0, y1 - y0).data;
        const out = { edges: box.map((v) => v * k), ticks: 0, faults: [], worst: 0, k };
        window.__edgeInk.rect = box;
        api.paintNow();
        window.__nextFaces.push(11);
        document.getElementById('roll').click();
        api.paintNow();
        for (let t = 1; t <= 27; t++) {
          // A device pixel an edge cuts is partly inked: it blends the ink
          // with what lay under it.
          window.__edgeInk.colour = t % 2 ? 0x0000ff : 0x00ff00;
          window.__tick();
          api.paintNow();
          const ticked = read();
          api.core.oracle_set_reduced_motion(0);
          api.paintNow();
          const whole = read();
          let n = 0;
          let first = null;
          for (let i = 0; i < whole.length; i++) {
            const d = Math.abs(whole[i] - ticked[i]);
            out.worst = Math.max(out.worst, d);
            if (d) { n++; first ??= [x0 + (i >> 2) % (x1 - x0), y0 + Math.floor((i >> 2) / (x1 - x0))]; }
          }
          out.ticks++;
          if (n) out.faults.push([t, n, first]);
        }
        window.__edgeInk.colour = null;
        return out;
      });
      assert.equal(seen.k, dpr, 'the backing store\'s scale');
      if (!Number.isInteger(dpr)) {
        assert.ok(seen.edges.some((e) => Math.abs(e - Math.round(e)) > 1e-6),
          `at ${dpr}: the die's box ${seen.edges} falls on whole device pixels`);
      }
      for (const [t, n, first] of seen.faults.slice(0, 3)) {
        assert.fail(`at ${dpr}: tick ${t}: ${n} bytes unlike a whole frame's, the first at device pixel ${first} (the box's edges at ${seen.edges.map((e) => e.toFixed(2))})`);
      }
      console.log(`at ${dpr}: ${seen.ticks} ticks with ink up to the die's box (its edges at device pixels ${seen.edges.map((e) => e.toFixed(2))}), each against a whole frame, the largest difference ${seen.worst} levels`);
    });
  }
});
