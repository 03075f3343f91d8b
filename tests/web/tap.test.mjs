// A player's tap on the roll button of a phone, and what the screen shows of
// the tumble. Upright, from 320 x 568: the button is on the first screen (no
// scroll before the tap), and the whole die, at least half the screen wide,
// stays on the screen through every frame of the roll with no scroll by the
// player. Sideways from 568 x 320, where the button lies below the first
// screen: the tap's own scroll to it is allowed, and the die is whole on the
// screen when the roll starts and from then on.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { oracleSuite, waitForFirstFrame } from './harness.mjs';
import { readLayout } from './recorder.mjs';

const suite = oracleSuite();

// width, height, pixel ratio, upright
const PHONES = [
  [320, 568, 2, true],
  [360, 640, 3, true],
  [375, 667, 2, true],
  [568, 320, 2, false],
];

// Watches the screen from the tap to the roll's end: the scroll at the tap,
// and at every animation frame the die's extent as the screen shows it.
const WATCH = () => {
  window.__tapWatch = { tapScroll: null, frames: [] };
  document.addEventListener('touchstart', () => {
    if (window.__tapWatch.tapScroll === null) window.__tapWatch.tapScroll = document.scrollingElement.scrollTop;
  }, { capture: true, passive: true });
};

for (const [w, h, dpr, upright] of PHONES) {
  test(`${w} x ${h} at ${dpr}: a tap on the roll button keeps the whole die on the screen${upright ? ', with no scroll' : ' from the roll\'s start'}`, () =>
    suite.with({ viewport: { width: w, height: h }, deviceScaleFactor: dpr, isMobile: true, hasTouch: true, initScripts: [WATCH] },
      async (page) => {
        await waitForFirstFrame(page);
        const layout = await readLayout(page);
        const die = layout.die;
        assert.ok(die.l >= 0 && die.r <= w, `the die at ${JSON.stringify(die)} is cut at the side`);
        if (upright) {
          assert.ok(die.r - die.l >= w / 2, `the die is ${die.r - die.l} px wide on a screen of ${w}`);
          assert.ok(layout.controls.roll.b <= h, `the roll button ends at ${layout.controls.roll.b}, below the first screen of ${h}`);
        }
        // Frames from the tap on, until the roll has ended.
        const watching = page.evaluate(async () => {
          const { start } = await import('./oracle.js');
          const api = await start();
          const seen = window.__tapWatch;
          await new Promise((done) => {
            let started = false;
            const frame = () => {
              const rolling = api.core.oracle_rolling();
              if (rolling) started = true;
              if (started) {
                const v = window.visualViewport;
                seen.frames.push({ rolling, top: document.scrollingElement.scrollTop + (v ? v.offsetTop : 0), height: v ? v.height : innerHeight });
              }
              if (started && !rolling) done();
              else requestAnimationFrame(frame);
            };
            requestAnimationFrame(frame);
          });
          return seen;
        });
        await page.tap('#roll');
        const seen = await watching;
        const rolling = seen.frames.filter((f) => f.rolling);
        assert.ok(rolling.length >= 10, `only ${rolling.length} frames of the roll seen`);
        if (upright) assert.equal(seen.tapScroll, 0, 'the page was scrolled to reach the roll button');
        for (const [i, f] of rolling.entries()) {
          assert.ok(die.t >= f.top && die.b <= f.top + f.height,
            `frame ${i} of the roll: the screen shows ${f.top} to ${f.top + f.height}, the die lies at ${die.t} to ${die.b}`);
        }
        const tops = new Set(rolling.map((f) => f.top));
        assert.equal(tops.size, 1, `the page scrolled during the roll: ${[...tops].join(', ')}`);
        console.log(`${w} x ${h}: the die ${die.r - die.l} px at ${die.t} to ${die.b}, the roll button at ${layout.controls.roll.t} to ${layout.controls.roll.b}; ` +
          `tapped at scroll ${seen.tapScroll}, ${rolling.length} frames of the roll at scroll ${[...tops][0]}`);
      }));
}
