// The four controls where the core's layout puts them for the viewport, after
// every resize; below 860 x 650 where the core's own arrangement puts them.
// A resize in the middle of a roll repaints what a whole frame would.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { oracleSuite, waitUntil, startServer, launchChromium, closeChromium, openPage, SCROLL_BARS } from './harness.mjs';
import { canvasPixels } from './page.mjs';
import { readLayout, readCore, FORCED_FACES, MANUAL_TICKS } from './recorder.mjs';

const suite = oracleSuite();

// x, y, width, height of each control in a W x H client area.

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

// After a resize a scroll bar may come and go, and the page lay itself out
// again, more than once: waits until the viewport is the one asked for, the
// frame is as wide as the page beside any scroll bar, its backing store at
// the pixel ratio, and none of that changed over two animation frames.
// Returns that state.
async function waitSettled(page, w, h, what) {
  const read = () => page.evaluate(async () => {
    const { start } = await import('./oracle.js');
    const api = await start();
    const f = document.getElementById('frame');
    const r = f.getBoundingClientRect();
    const s = document.scrollingElement;
    return {
      inner: [innerWidth, innerHeight], client: document.documentElement.clientWidth, frameW: r.width, frameH: r.height,
      backing: [f.width, f.height], ratio: devicePixelRatio, layoutW: api.layout()[1], scrollW: s.scrollWidth,
    };
  });
  const settled = (a) => a.inner[0] === w && a.inner[1] === h && a.frameW === a.client &&
    a.backing[0] === Math.round(a.frameW * a.ratio) && a.backing[1] === Math.round(a.frameH * a.ratio);
  const frames = () => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  const end = Date.now() + 15000;
  let last = await read();
  for (;;) {
    if (settled(last)) {
      await frames();
      const again = await read();
      if (JSON.stringify(again) === JSON.stringify(last)) return last;
      last = again;
      continue;
    }
    if (Date.now() > end) throw new Error(`${what}: not settled after 15 s: ${JSON.stringify(last)}`);
    await frames();
    last = await read();
  }
}

test('after each resize the controls sit where the core\'s layout puts them', () =>
  suite.with({}, async (page) => {
    // The last resize changes the height alone, which resizes no element of the page.
    for (const [w, h] of [[1004, 701], [1282, 861], [1920, 1017], [861, 650], [860, 651], [1003, 700], [1500, 650], [1500, 760]]) {
      await page.setViewportSize({ width: w, height: h });
      await waitLaidOut(page, w, h);
      const m = await measure(page);
      assert.equal(m.k, 1, `${w} x ${h}: the stage is scaled`);
      const layout = await readLayout(page);
      assert.deepEqual([layout.w, layout.h], [w, h], `${w} x ${h}: the core's frame`);
      for (const [id, c] of Object.entries(layout.controls)) {
        assert.deepEqual(m.controls[id].inStage, [c.l, c.t, c.r - c.l, c.b - c.t], `${w} x ${h}: ${id}`);
      }
      assert.deepEqual(m.frame, [0, 0, w, h], `${w} x ${h}: the canvas is not the viewport`);
      assert.equal(m.scrolls, false, `${w} x ${h}: the page scrolls`);
      // The new ground in the bottom right corner is painted.
      const [corner] = await canvasPixels(page, [[w - 3, h - 3]]);
      assert.deepEqual(corner, (await readCore(page)).ground, `${w} x ${h}: bottom right corner`);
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
      // As wide as the viewport, or the page beside a scroll bar.
      const { scrollW, client: clientW } = await waitSettled(page, w, h, `${w} x ${h}`);
      const layout = await readLayout(page);
      // Beside a scroll bar the page is narrower than the table's viewport.
      if (clientW === w) assert.equal(layout.arrangement, arrangement, `${w} x ${h}`);
      const m = await measure(page);
      assert.equal(m.k, 1, `${w} x ${h}: the stage is scaled`);
      assert.deepEqual(m.frame, [0, 0, layout.w, layout.h], `${w} x ${h}: the canvas is not the frame`);
      assert.deepEqual(m.canvas, [2 * layout.w, 2 * layout.h], `${w} x ${h}: backing store`);
      for (const [id, c] of Object.entries(layout.controls)) {
        assert.deepEqual(m.controls[id].inStage, [c.l, c.t, c.r - c.l, c.b - c.t], `${w} x ${h}: ${id}`);
      }
      assert.equal(scrollW, clientW, `${w} x ${h}: sideways`);
      if (!SCROLL_BARS) assert.equal(clientW, w, `${w} x ${h}: a scroll bar`);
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
      const seen = await waitSettled(page, w, h, `the frame as wide as the page beside its scroll bar at ${w} x ${h}`);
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

// A resize in the middle of a roll: the frame after it, and the die's repaint
// on the tick after that, must be what a whole frame of the same moment gives,
// byte for byte over the canvas. The zoom keeps the canvas's size in device
// pixels while the arrangement changes under it, so nothing clears it by chance.
// name, before, after ([width, height, pixel ratio]), whether the canvas keeps
// its size, whether the layout moves
const RESIZES = [
  ['zoomed to 125 %: desktop to landscape', [1000, 700, 1], [800, 560, 1.25], true],
  ['zoomed to 125 %: a column page, its die moved', [800, 1500, 1], [640, 1200, 1.25], true],
  ['zoomed to 200 %: fitted to landscape', [1600, 1200, 1], [800, 600, 2], true],
  ['a scrolling column page made taller: a larger die', [390, 700, 3], [390, 844, 3], false],
  ['a desktop narrowed to a column', [1004, 701, 1], [700, 701, 1], false],
  ['a landscape page made wider', [700, 390, 2], [760, 390, 2], false],
];

test('a resize during a roll: the next frame and the next tick\'s repaint are a whole frame\'s', () =>
  suite.with({ initScripts: [FORCED_FACES, MANUAL_TICKS] }, async (page) => {
    const cdp = await page.context().newCDPSession(page);
    const setScreen = ([width, height, deviceScaleFactor]) =>
      cdp.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor, mobile: false });
    try {
      for (const [name, from, to, keeps, moves = true] of RESIZES) {
        await setScreen(from);
        await waitArranged(page, from);
        const before = await page.evaluate(async () => {
          const api = await (await import('./oracle.js')).start();
          const frame = document.getElementById('frame');
          const arranged = { layout: api.layout(), backing: [frame.width, frame.height] };
          window.__nextFaces.push(7);
          document.getElementById('roll').click();
          for (let t = 0; t < 5; t++) { window.__tick(); api.paintNow(); }
          return arranged;
        });
        await setScreen(to);
        await waitArranged(page, to);
        const seen = await page.evaluate(async () => {
          const api = await (await import('./oracle.js')).start();
          const frame = document.getElementById('frame');
          const g = frame.getContext('2d');
          const snap = () => g.getImageData(0, 0, frame.width, frame.height).data;
          // A whole frame, whatever the shell thinks the canvas shows: a cleared
          // canvas is painted whole (web.pixels shows it).
          const whole = () => {
            frame.width = frame.width;
            frame.dispatchEvent(new Event('contextrestored'));
            return snap();
          };
          const differ = (a, b) => a.reduce((n, v, i) => n + (v !== b[i]), 0);
          // The frame the resize asked for, painted now rather than at the next animation frame.
          api.paintNow();
          const afterResize = snap();
          const resized = differ(afterResize, whole());
          window.__tick();
          api.paintNow();
          const ticked = snap();
          const tick = differ(ticked, whole());
          for (let t = 0; t < 28 && api.core.oracle_rolling(); t++) { window.__tick(); api.paintNow(); }
          return { resized, tick, rolling: api.core.oracle_rolling(), backing: [frame.width, frame.height], layout: api.layout() };
        });
        assert.equal(seen.rolling, 0, `${name}: the roll did not end`);
        // The case is what it says: the layout moved, and the canvas kept its size where it should.
        assert.equal(seen.layout.slice(3).join() !== before.layout.slice(3).join(), moves, `${name}: the layout moved or not`);
        assert.equal(seen.backing.join() === before.backing.join(), keeps, `${name}: canvas ${before.backing} then ${seen.backing}`);
        assert.deepEqual([seen.resized, seen.tick], [0, 0],
          `${name}: bytes unlike a whole frame's [after the resize, after the next tick]`);
        console.log(`${name}: ${from.join(' x ')} to ${to.join(' x ')}, canvas ${seen.backing.join(' x ')}: as a whole frame after the resize and the next tick`);
      }
    } finally {
      await cdp.detach();
    }
  }));

// Waits until the page has laid itself out for [width, height, ratio]. The
// viewport's size shows at once, the page's resize at a later frame: three
// animation frames more are waited for, and the check made again.
const waitArranged = async (page, [width, height, ratio]) => {
  for (let i = 0; i < 2; i++) {
    await waitUntil(page, async ([w, h, k]) => {
      const api = await (await import('./oracle.js')).start();
      const [, lw] = api.layout();
      // As wide as the page: the viewport, or beside a scroll bar.
      return devicePixelRatio === k && innerWidth === w && lw === document.documentElement.clientWidth &&
        document.documentElement.clientHeight === h &&
        document.getElementById('frame').width === Math.round(lw * k);
    }, [width, height, ratio], { timeout: 5000, what: `the page laid out for ${width} x ${height} at ${ratio}` });
    await page.evaluate(() => new Promise((r) => {
      let n = 0;
      const next = () => (++n === 3 ? r() : requestAnimationFrame(next));
      requestAnimationFrame(next);
    }));
  }
};
