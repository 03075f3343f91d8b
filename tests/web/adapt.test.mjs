// The page adapts without giving anything up: browser zoom enlarges every text
// and stays sharp, reduced motion holds the die still through a roll that
// otherwise runs as ever, and nothing is piled up or jumps while it loads.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { oracleSuite, waitForFirstFrame, waitUntil } from './harness.mjs';
import { RECORDER, FORCED_FACES, MANUAL_TICKS, readLayout, takeFrames, fontPx } from './recorder.mjs';
import { labelOf, spokenResult, UNSPOKEN, ROLLING, WAITING } from './oracle-texts.mjs';

const suite = oracleSuite();

// What a zoom level shows: each text's size in CSS and device pixels, the
// controls' text, and the backing store against the frame.
// The die's own texts are apart: they shrink with a smaller die, down to 10 px.
async function shown(page, dpr) {
  const [frame] = (await takeFrames(page)).slice(-1);
  const layout = await readLayout(page);
  const sizes = {};
  const dieSizes = {};
  const onDie = (t) => t.x >= layout.die.l && t.x <= layout.die.r && t.y >= layout.die.t && t.y <= layout.die.b &&
    !Object.values(layout.texts).some((r) => t.x >= r.l && t.x <= r.r && t.y >= r.t && t.y <= r.b);
  for (const t of frame.texts) (onDie(t) ? dieSizes : sizes)[t.text] = fontPx(t.font);
  const page2 = await page.evaluate(() => {
    const f = document.getElementById('frame');
    return { backing: [f.width, f.height], control: getComputedStyle(document.getElementById('roll')).fontSize };
  });
  assert.deepEqual(page2.backing, [Math.round(layout.w * dpr), Math.round(layout.h * dpr)],
    'the backing store is not at the pixel ratio: the picture would be blurred');
  return { sizes, dieSizes, control: parseFloat(page2.control), arrangement: layout.arrangement };
}

// Browser zoom on a screen of one device pixel per CSS pixel: the pixel ratio
// grows by the zoom and the viewport in CSS pixels shrinks by it.
test('zoom: at 125 % to 400 % every text is that many times as many device pixels', () =>
  suite.with({ viewport: { width: 1004, height: 701 }, initScripts: [RECORDER] }, async (page, session) => {
    const base = await shown(page, 1);
    assert.equal(base.arrangement, 'desktop');
    for (const zoom of [1.25, 2, 4]) {
      const viewport = { width: Math.floor(1004 / zoom), height: Math.floor(701 / zoom) };
      const zoomed = await suite.open({ viewport, deviceScaleFactor: zoom, initScripts: [RECORDER] });
      try {
        const z = await shown(zoomed.page, zoom);
        for (const [text, size] of Object.entries(base.sizes)) {
          if (!(text in z.sizes)) continue;  // a wrapped line
          assert.equal(z.sizes[text] * zoom, size * zoom * 1, `"${text}" at ${zoom}`);
          assert.equal(z.sizes[text], size, `"${text}" is ${z.sizes[text]} CSS px at ${zoom * 100} %, ${size} at 100 %`);
        }
        assert.ok(Object.keys(z.sizes).length >= 8);
        for (const [text, size] of Object.entries(z.dieSizes)) {
          assert.ok(size >= 10 && size <= (base.dieSizes[text] ?? 18), `the die's "${text}" at ${size} CSS px at ${zoom * 100} %`);
        }
        assert.equal(z.control, base.control, 'the controls\' text');
        console.log(`${zoom * 100} %: ${viewport.width} x ${viewport.height}, ${z.arrangement}`);
      } finally {
        await zoomed.finish();
      }
    }
    void session;
  }));

// Zoom on an open page: the viewport in CSS pixels shrinks and the pixel
// ratio grows by the zoom. The page takes the arrangement of the new viewport
// and draws at the new ratio, and back again.
test('zoom on an open page: the arrangement and the backing store follow it, and back', () =>
  suite.with({ viewport: { width: 1004, height: 701 }, initScripts: [RECORDER] }, async (page) => {
    const cdp = await page.context().newCDPSession(page);
    try {
      for (const zoom of [2, 1.25, 1]) {
        const [width, height] = [Math.floor(1004 / zoom), Math.floor(701 / zoom)];
        await cdp.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: zoom, mobile: false });
        const seen = await waitUntil(page, async ([w, ratio]) => {
          const api = await (await import('./oracle.js')).start();
          const [, lw, lh] = api.layout();
          const f = document.getElementById('frame');
          const ok = innerWidth === w && devicePixelRatio === ratio && lw === w &&
            f.width === Math.round(lw * ratio) && f.height === Math.round(lh * ratio);
          return ok && { lw, lh };
        }, [width, zoom], { timeout: 5000, what: `the page laid out for ${width} x ${height} and drawn at ${zoom}` });
        await page.evaluate(async () => (await (await import('./oracle.js')).start()).paintNow());
        const [frame] = (await takeFrames(page)).slice(-1);
        for (const t of frame.texts) assert.ok(Math.abs(t.transform - zoom) < 0.01, `"${t.text}" drawn at ${t.transform}, not ${zoom}`);
        console.log(`zoomed to ${zoom * 100} % on the open page: ${(await readLayout(page)).arrangement} ${seen.lw} x ${seen.lh} at ${zoom}`);
      }
    } finally {
      await cdp.send('Emulation.clearDeviceMetricsOverride').catch(() => {});
      await cdp.detach().catch(() => {});
    }
  }));

// One roll of face 4 (index 3) with the ticks run by hand: the die's outline
// points on each frame, and the headline drawn on it.
async function rollByHand(page, soundOn) {
  return page.evaluate(async (sound) => {
    const { start } = await import('./oracle.js');
    const api = await start();
    if (sound) document.getElementById('sound').click();
    window.__beeps = 0;
    const real = AudioContext.prototype.createOscillator;
    AudioContext.prototype.createOscillator = function () { window.__beeps++; return real.call(this); };
    api.paintNow();
    window.__oracleRecord.frames = [];
    window.__nextFaces.push(3);
    document.getElementById('roll').click();
    api.paintNow();
    const during = [];
    for (let t = 0; t < 28; t++) {
      during.push((document.getElementById('roll').getAttribute('aria-disabled') === 'true'));
      window.__tick();
      api.paintNow();
    }
    return { during, beeps: window.__beeps, announce: document.getElementById('announce').textContent,
             history: document.getElementById('history').value };
  }, soundOn);
}

for (const reduce of [true, false]) {
  test(`reduced motion ${reduce ? 'on: the die stands still until the result' : 'off: the die tumbles'}`, () =>
    suite.with({ reducedMotion: reduce ? 'reduce' : 'no-preference', initScripts: [RECORDER, FORCED_FACES, MANUAL_TICKS] },
      async (page) => {
        await page.evaluate(async () => (await (await import('./oracle.js')).start()).paintNow());
        const [before] = (await takeFrames(page)).slice(-1);
        const roll = await rollByHand(page, true);
        const frames = await takeFrames(page);
        assert.equal(frames.length, 29, 'a frame for the start and each tick');
        const rolling = frames.slice(0, 28);
        const still = rolling.filter((f) => f.points === before.points).length;
        if (reduce) assert.equal(still, 28, `the die moved in ${28 - still} of the roll's frames`);
        else assert.equal(still, 0, `the die stood still in ${still} of the roll's frames`);
        // The roll's first frame draws its headline; the ticks repaint the die's box alone.
        assert.ok(rolling[0].texts.some((t) => t.text === ROLLING), `no "${ROLLING}" as the roll starts`);
        for (const f of rolling) {
          assert.ok(!f.texts.some((t) => t.text === WAITING), `"${WAITING}" while rolling`);
        }
        const last = frames[28];
        assert.notEqual(last.points, before.points, 'the result shows the new face');
        assert.ok(last.texts.some((t) => t.text === labelOf(3)));
        // The rest of the roll is as ever: the button held, four beeps, the result read out and logged.
        assert.deepEqual(roll.during, Array(28).fill(true));
        assert.equal(roll.beeps, 4);
        assert.equal(roll.announce, spokenResult(3));
        assert.equal(roll.history, `4 - ${labelOf(3)}   |   ${UNSPOKEN}\n`);
      }));
}

// The core arrives late: until its first frame the controls are hidden, then
// they appear where the core puts them, and nothing visible moves.
for (const [name, viewport, dpr] of [['phone', { width: 390, height: 844 }, 3], ['desktop', { width: 1004, height: 701 }, 1]]) {
  test(`loading on a ${name}: nothing piled up, no layout shift`, async () => {
    const session = await suite.open({
      viewport, deviceScaleFactor: dpr, waitFirstFrame: false,
      initScripts: [() => {
        window.__shift = 0;
        new PerformanceObserver((list) => {
          for (const e of list.getEntries()) if (!e.hadRecentInput) window.__shift += e.value;
        }).observe({ type: 'layout-shift', buffered: true });
      }],
      route: ['**/oracle.wasm', async (route) => {
        await new Promise((r) => setTimeout(r, 800));
        await route.continue();
      }],
    });
    const { page } = session;
    try {
      const early = await page.evaluate(() => ['question', 'roll', 'sound', 'history'].map((id) => {
        const el = document.getElementById(id);
        return [id, getComputedStyle(el).visibility, el.checkVisibility({ visibilityProperty: true })];
      }));
      assert.equal(await page.evaluate(() => performance.getEntriesByName('oracle-first-frame').length), 0,
        'the core was not held back');
      for (const [id, visibility, visible] of early) assert.ok(visibility === 'hidden' && !visible, `${id} shows before the first frame`);
      await waitForFirstFrame(page);
      const layout = await readLayout(page);
      const late = await page.evaluate(() => ({
        shift: window.__shift,
        boxes: Object.fromEntries(['question', 'roll', 'sound', 'history'].map((id) => {
          const r = document.getElementById(id).getBoundingClientRect();
          return [id, { l: r.left, t: r.top, r: r.right, b: r.bottom, v: getComputedStyle(document.getElementById(id)).visibility }];
        })),
      }));
      for (const [id, b] of Object.entries(late.boxes)) {
        assert.equal(b.v, 'visible', id);
        assert.deepEqual([b.l, b.t, b.r, b.b], [layout.controls[id].l, layout.controls[id].t, layout.controls[id].r, layout.controls[id].b], id);
      }
      await page.waitForTimeout(300);
      const shift = await page.evaluate(() => window.__shift);
      assert.ok(shift < 0.05, `cumulative layout shift ${shift}`);
      console.log(`${name}: cumulative layout shift ${shift}`);
    } finally {
      await session.finish();
    }
  });
}
