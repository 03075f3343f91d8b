// The four controls where the layout rule puts them for the viewport, after
// every resize; below 860 x 650 the whole oracle drawn at that size and scaled
// to fit, nothing cut off.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { oracleSuite, waitUntil } from './harness.mjs';
import { canvasPixels } from './page.mjs';

const suite = oracleSuite();
const MIN_W = 860, MIN_H = 650;

// x, y, width, height of each control in a W x H client area.
function expectedLayout(W, H) {
  const X = Math.trunc(W / 2) + 20;
  return {
    question: [X, 177, W - X - 35, 34],
    roll: [X, 226, W - X - 35, 46],
    sound: [W - 150, 24, 115, 30],
    history: [35, H - 160, W - 70, 105],
  };
}

// Control rectangles in the stage's own pixels (undoing its scale), the
// stage's and canvas's rectangles on screen, and whether the page scrolls.
async function measure(page) {
  return page.evaluate(() => {
    const stage = document.getElementById('stage').getBoundingClientRect();
    const frame = document.getElementById('frame').getBoundingClientRect();
    const k = stage.width / document.getElementById('stage').offsetWidth;
    const controls = {};
    for (const id of ['question', 'roll', 'sound', 'history']) {
      const r = document.getElementById(id).getBoundingClientRect();
      controls[id] = {
        inStage: [(r.left - stage.left) / k, (r.top - stage.top) / k, r.width / k, r.height / k].map((v) => Math.round(v * 100) / 100),
        screen: [r.left, r.top, r.right, r.bottom],
      };
    }
    const s = document.scrollingElement;
    return {
      k, controls,
      stage: [stage.left, stage.top, stage.right, stage.bottom, document.getElementById('stage').offsetWidth, document.getElementById('stage').offsetHeight],
      frame: [frame.left, frame.top, frame.right, frame.bottom],
      scrolls: s.scrollWidth > innerWidth || s.scrollHeight > innerHeight,
      canvas: [document.getElementById('frame').width, document.getElementById('frame').height],
    };
  });
}

const within = ([l, t, r, b], W, H) => l >= -0.01 && t >= -0.01 && r <= W + 0.01 && b <= H + 0.01;

// Waits until the canvas has the layout's size and the stage the scale that
// fits it into the viewport.
async function waitLaidOut(page, W, H, k = 1) {
  await waitUntil(page, ([w, h, scale]) => {
    const f = document.getElementById('frame');
    const stage = document.getElementById('stage');
    return f.width === w * devicePixelRatio && f.height === h * devicePixelRatio &&
      Math.abs(stage.getBoundingClientRect().width - w * scale) < 0.02 &&
      Math.abs(stage.getBoundingClientRect().height - h * scale) < 0.02;
  }, [W, H, k], { timeout: 5000 });
}

test('after each resize the controls sit where the layout rule puts them', () =>
  suite.with({}, async (page) => {
    for (const [w, h] of [[1004, 701], [1282, 861], [1920, 1017], [861, 650], [860, 651], [1003, 700], [1500, 650]]) {
      await page.setViewportSize({ width: w, height: h });
      await waitLaidOut(page, w, h);
      const m = await measure(page);
      assert.equal(m.k, 1, `${w} x ${h}: the stage is scaled`);
      const want = expectedLayout(w, h);
      for (const id of Object.keys(want)) {
        assert.deepEqual(m.controls[id].inStage, want[id], `${w} x ${h}: ${id}`);
      }
      assert.deepEqual(m.frame, [0, 0, w, h], `${w} x ${h}: the canvas is not the viewport`);
      assert.equal(m.scrolls, false, `${w} x ${h}: the page scrolls`);
      // The new ground in the bottom right corner is painted.
      const [corner] = await canvasPixels(page, [[w - 3, h - 3]]);
      assert.deepEqual(corner, [23, 21, 19], `${w} x ${h}: bottom right corner`);
      console.log(`${w} x ${h}: laid out`);
    }
  }));

test('below 860 x 650 the oracle is drawn at the minimum and scaled to fit, nothing cut off', () =>
  suite.with({}, async (page) => {
    for (const [w, h] of [[859, 650], [860, 649], [800, 600], [640, 480], [1200, 500], [480, 900], [320, 568]]) {
      await page.setViewportSize({ width: w, height: h });
      const W = Math.max(w, MIN_W), H = Math.max(h, MIN_H);
      const k = Math.min(w / W, h / H);
      // On a timeout the checks below say what is wrong.
      await waitLaidOut(page, W, H, k).catch(() => {});
      const m = await measure(page);
      assert.ok(Math.abs(m.k - k) < 1e-3, `${w} x ${h}: scale ${m.k}, expected ${k}`);
      assert.deepEqual(m.stage.slice(4), [W, H], `${w} x ${h}: stage size`);
      assert.deepEqual(m.canvas, [W, H], `${w} x ${h}: canvas backing store`);
      assert.ok(within(m.stage, w, h), `${w} x ${h}: the stage ${m.stage} is cut off`);
      assert.ok(within(m.frame, w, h), `${w} x ${h}: the canvas ${m.frame} is cut off`);
      const want = expectedLayout(W, H);
      for (const id of Object.keys(want)) {
        assert.ok(within(m.controls[id].screen, w, h), `${w} x ${h}: ${id} at ${m.controls[id].screen} is cut off`);
        m.controls[id].inStage.forEach((v, i) => assert.ok(Math.abs(v - want[id][i]) < 0.6,
          `${w} x ${h}: ${id} at ${m.controls[id].inStage}, expected ${want[id]}`));
      }
      assert.equal(m.scrolls, false, `${w} x ${h}: the page scrolls`);
      console.log(`${w} x ${h}: drawn at ${W} x ${H}, scaled by ${m.k.toFixed(3)}`);
    }
    // And back above the minimum: no scale left over.
    await page.setViewportSize({ width: 1004, height: 701 });
    await waitLaidOut(page, 1004, 701);
    assert.equal((await measure(page)).k, 1);
  }));
