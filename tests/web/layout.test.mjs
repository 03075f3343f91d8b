// The four controls where the layout rule puts them for the viewport, after
// every resize; below 860 x 650 where the core's own arrangement puts them.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { oracleSuite, waitUntil, startServer, launchChromium, closeChromium, openPage } from './harness.mjs';
import { canvasPixels } from './page.mjs';
import { readLayout } from './recorder.mjs';

const suite = oracleSuite();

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
    // The last resize changes the height alone, which resizes no element of the page.
    for (const [w, h] of [[1004, 701], [1282, 861], [1920, 1017], [861, 650], [860, 651], [1003, 700], [1500, 650], [1500, 760]]) {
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

// Below the window's minimum the core picks an arrangement of its own: after
// each resize the frame, its backing store and the controls follow it, at one
// CSS pixel per layout pixel, and the page never scrolls sideways.
test('below 860 x 650 the page takes the arrangement the core picks, after each resize', () =>
  suite.with({ deviceScaleFactor: 2 }, async (page) => {
    for (const [w, h, arrangement] of [[859, 650, 'landscape'], [860, 649, 'landscape'], [800, 600, 'landscape'],
      [640, 480, 'landscape'], [1200, 500, 'landscape'], [480, 900, 'column'], [320, 568, 'column'],
      [1004, 701, 'desktop']]) {
      await page.setViewportSize({ width: w, height: h });
      await waitUntil(page, (vw) => document.getElementById('frame').getBoundingClientRect().width === vw, w,
        { timeout: 5000, what: `the frame at ${w} wide` });
      const layout = await readLayout(page);
      assert.equal(layout.arrangement, arrangement, `${w} x ${h}`);
      const m = await measure(page);
      assert.equal(m.k, 1, `${w} x ${h}: the stage is scaled`);
      assert.deepEqual(m.frame, [0, 0, layout.w, layout.h], `${w} x ${h}: the canvas is not the frame`);
      assert.deepEqual(m.canvas, [2 * layout.w, 2 * layout.h], `${w} x ${h}: backing store`);
      for (const [id, c] of Object.entries(layout.controls)) {
        assert.deepEqual(m.controls[id].inStage, [c.l, c.t, c.r - c.l, c.b - c.t], `${w} x ${h}: ${id}`);
      }
      assert.equal(await page.evaluate(() => document.scrollingElement.scrollWidth), w, `${w} x ${h}: sideways`);
      console.log(`${w} x ${h}: ${arrangement}, ${layout.w} x ${layout.h}`);
    }
  }));

// Where scroll bars take room, as on a desktop, a frame taller than the
// viewport brings one: the arrangement is then made for the width beside it,
// so nothing lies under the scroll bar and the page never scrolls sideways.
// The scroll bar's coming and going resizes no window: the page must see it.
test('with scroll bars, the frame is laid out beside the scroll bar, after each resize', async () => {
  const server = await startServer();
  const chrome = await launchChromium({ scrollBars: true });
  try {
    const session = await openPage(chrome, server, { viewport: { width: 480, height: 700 } });
    const { page } = session;
    // width, height, whether the frame is taller than the viewport
    for (const [w, h, taller] of [[480, 700, true], [480, 1400, false], [700, 500, true], [1004, 701, false], [480, 700, true]]) {
      await page.setViewportSize({ width: w, height: h });
      const seen = await waitUntil(page, async ([vw, vh]) => {
        const { start } = await import('./oracle.js');
        const api = await start();
        const s = document.scrollingElement;
        const frame = document.getElementById('frame').getBoundingClientRect();
        const client = document.documentElement.clientWidth;
        const ok = innerWidth === vw && innerHeight === vh && frame.width === client;
        return ok && { client, frameW: frame.width, frameH: frame.height, scrollW: s.scrollWidth, layoutW: api.layout()[1] };
      }, [w, h], { timeout: 5000, what: `the frame as wide as the page beside its scroll bar at ${w} x ${h}` }).catch(async (e) => {
        const got = await page.evaluate(() => [document.documentElement.clientWidth, document.getElementById('frame').getBoundingClientRect().width]);
        throw new Error(`${e.message}: client area ${got[0]} wide, frame ${got[1]}`);
      });
      assert.equal(seen.frameH > h, taller, `${w} x ${h}: a frame ${seen.frameH} tall`);
      if (taller) assert.ok(seen.client < w, `${w} x ${h}: no scroll bar beside a frame ${seen.frameH} tall`);
      else assert.equal(seen.client, w, `${w} x ${h}: a scroll bar beside a frame that fits`);
      assert.equal(seen.layoutW, seen.client, `${w} x ${h}: laid out for ${seen.layoutW}, the page is ${seen.client} wide`);
      assert.equal(seen.scrollW, seen.client, `${w} x ${h}: the page scrolls sideways`);
      console.log(`${w} x ${h} with scroll bars: laid out ${seen.layoutW} wide${taller ? `, beside a scroll bar of ${w - seen.client} px` : ''}`);
    }
    await session.finish();
  } finally {
    await closeChromium(chrome);
    await server.close();
  }
});
