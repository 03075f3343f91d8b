// A window moved to a screen of another pixel ratio, without a change of size:
// the backing store follows the new ratio, every time.
//
// Chromium's emulation (Emulation.setDeviceMetricsOverride) changes
// devicePixelRatio and what a resolution query matches, but fires neither
// `resize` nor the query's `change` event, where a real move between screens
// fires `change`. So the test changes the ratio through the emulation, checks
// that nothing else resized the canvas, then fires `change` on the query the
// page holds for the ratio it last saw: the page's own handler, as the browser
// would call it. A page that did not ask anew for the next ratio has no query
// armed for it, and the next step fails.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { oracleSuite, waitUntil, DEFAULT_VIEWPORT } from './harness.mjs';
import { canvasPixels } from './page.mjs';
import { readCore } from './recorder.mjs';

const suite = oracleSuite();

// Keeps each resolution query the page makes, with its change listeners.
const RATIO_QUERIES = () => {
  const real = window.matchMedia.bind(window);
  window.__ratioQueries = [];
  window.matchMedia = (query) => {
    const list = real(query);
    if (!/resolution/.test(query)) return list;
    const entry = { query, list, listeners: new Set() };
    window.__ratioQueries.push(entry);
    const add = list.addEventListener.bind(list);
    const remove = list.removeEventListener.bind(list);
    list.addEventListener = (type, fn, ...rest) => {
      if (type === 'change') entry.listeners.add(fn);
      return add(type, fn, ...rest);
    };
    list.removeEventListener = (type, fn, ...rest) => {
      if (type === 'change') entry.listeners.delete(fn);
      return remove(type, fn, ...rest);
    };
    return list;
  };
};

// The queries with a change listener now: their text and whether they match.
const armed = (page) => page.evaluate(() => window.__ratioQueries
  .filter((e) => e.listeners.size > 0).map((e) => ({ query: e.query, matches: e.list.matches })));

test('a change of pixel ratio without a resize re-sizes the backing store, each time', () =>
  suite.with({ initScripts: [RATIO_QUERIES] }, async (page, session) => {
    const { width: w, height: h } = DEFAULT_VIEWPORT;
    const cdp = await session.context.newCDPSession(page);
    let ratio = 1;
    assert.deepEqual(await armed(page), [{ query: '(resolution: 1dppx)', matches: true }]);
    for (const next of [2, 3, 1.5, 1, 2.625]) {
      await cdp.send('Emulation.setDeviceMetricsOverride', { width: w, height: h, deviceScaleFactor: next, mobile: false });
      await waitUntil(page, (r) => devicePixelRatio === r, next, { what: `the ratio ${next}` });
      // The emulation alone resized nothing: the store is as large as before.
      await new Promise((r) => setTimeout(r, 100));
      const before = await page.evaluate(() => document.getElementById('frame').width);
      assert.equal(before, Math.round(w * ratio), `${ratio} to ${next}: the store changed with no event`);
      // The one query armed is the last ratio's, and no longer matches.
      assert.deepEqual(await armed(page), [{ query: `(resolution: ${ratio}dppx)`, matches: false }],
        `${ratio} to ${next}: the query armed`);
      await page.evaluate(() => {
        for (const e of window.__ratioQueries.filter((q) => q.listeners.size > 0)) {
          e.list.dispatchEvent(new MediaQueryListEvent('change', { media: e.list.media, matches: false }));
        }
      });
      await waitUntil(page, ([pw, ph]) => {
        const f = document.getElementById('frame');
        return f.width === pw && f.height === ph;
      }, [Math.round(w * next), Math.round(h * next)], { what: `a store of ${w} x ${h} at ${next}` });
      // Repainted at the new size: the bottom right corner is the ground.
      const [corner] = await canvasPixels(page, [[Math.round(w * next) - 2, Math.round(h * next) - 2]]);
      assert.deepEqual(corner, (await readCore(page)).ground, `${next}: the corner of the new store`);
      assert.deepEqual(await armed(page), [{ query: `(resolution: ${next}dppx)`, matches: true }], `${next}: asked anew`);
      console.log(`${ratio} to ${next}: the backing store ${Math.round(w * next)} x ${Math.round(h * next)}`);
      ratio = next;
    }
    await cdp.detach();
  }));
