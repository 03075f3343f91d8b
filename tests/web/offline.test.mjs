// After one visit the service worker has the whole page: a reload asks the
// server for none of its files, and with the network gone and the server
// stopped, a reload still loads the oracle and it rolls.
// The install icons are not in its cache: the browser fetches them when it
// installs the app and keeps its own copies, and nothing on the page asks
// for them, so offline a request for one would fail as any request does.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchChromium, closeChromium, startServer, openPage, waitForFirstFrame, SITE } from './harness.mjs';
import { rollOnce, expectLine } from './page.mjs';

const ICONS = JSON.parse(readFileSync(join(SITE, 'manifest.webmanifest'), 'utf8')).icons;
// Large enough for a launcher: only installing uses them.
const INSTALL_ONLY = (icon) => Number(icon.sizes.split('x')[0]) >= 192;
// The files the worker keeps, as paths asked of the server.
const PRECACHED = [...readFileSync(join(SITE, 'sw.js'), 'utf8').matchAll(/^ {2}'([^']+)',$/gm)]
  .map((m) => new URL(m[1], 'http://site/').pathname);

test('after one visit a reload is served by the worker; offline it loads and rolls', async () => {
  const server = await startServer();
  const chrome = await launchChromium();
  try {
    const session = await openPage(chrome, server);
    const { page, context } = session;
    const controlled = await page.evaluate(async () => {
      await navigator.serviceWorker.ready;
      return navigator.serviceWorker.controller !== null;
    });
    if (!controlled) {
      // A worker that does not claim the first page controls it from the next load.
      await page.reload();
      await waitForFirstFrame(page);
    }
    assert.equal(await page.evaluate(() => navigator.serviceWorker.controller !== null), true,
      'the service worker does not control the page');
    // With the worker, the manifest and its icons the page can be installed.
    const cdp = await context.newCDPSession(page);
    const { errors } = await cdp.send('Page.getAppManifest');
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    await cdp.detach();
    assert.deepEqual(errors, [], 'manifest errors');
    // The test's context is an off-the-record one, where nothing installs.
    assert.deepEqual(installabilityErrors.filter((e) => e.errorId !== 'in-incognito'), [],
      'the page cannot be installed');
    // Online, a reload under the worker is answered from its cache: the server
    // is asked for no file the worker keeps (a worker that tries the network
    // first would ask for every one), at most for the worker itself.
    assert.ok(PRECACHED.length >= 10 && PRECACHED.includes('/') && PRECACHED.includes('/oracle.wasm'), `precached: ${PRECACHED}`);
    const before = server.requests.length;
    await page.reload();
    await waitForFirstFrame(page);
    assert.equal(await page.evaluate(() => navigator.serviceWorker.controller !== null), true,
      'the reloaded page is not under the worker');
    const asked = server.requests.slice(before).map((r) => new URL(r.url, server.url).pathname);
    assert.deepEqual(asked.filter((p) => PRECACHED.includes(p)), [], 'precached files asked of the server on a reload');
    assert.deepEqual(asked.filter((p) => p !== '/sw.js'), [], 'asked of the server on a reload');
    console.log(`reload under the worker: ${asked.length} requests to the server (${asked.join(', ') || 'none'})`);
    const served = server.requests.length;
    // The network is gone, and so is the server: nothing can answer but the worker.
    await context.setOffline(true);
    await server.close();
    await page.reload();
    await waitForFirstFrame(page);
    assert.equal(await page.evaluate(() => navigator.onLine), false);
    const inCache = await page.evaluate(async (icons) => {
      const found = {};
      for (const src of icons) found[src] = (await caches.match(src)) !== undefined;
      return found;
    }, ICONS.map((i) => i.src));
    assert.deepEqual(inCache, Object.fromEntries(ICONS.map((i) => [i.src, !INSTALL_ONLY(i)])),
      'favicons cached, install icons left to the browser');
    await page.locator('#question').fill('Offline?');
    expectLine(await rollOnce(page), 'Offline?');
    assert.equal(server.requests.length, served, 'the stopped server was asked for something');
    console.log(`online: ${served} requests served; offline reload and roll from the worker's cache`);
    await session.finish();
  } finally {
    await closeChromium(chrome);
    await server.close();
  }
});
