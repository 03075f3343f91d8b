// After one visit the service worker has the whole site: with the network
// gone and the server stopped, a reload still loads the oracle and it rolls.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { launchChromium, closeChromium, startServer, openPage, waitForFirstFrame } from './harness.mjs';
import { rollOnce, expectLine } from './page.mjs';

test('offline reload after one visit loads and rolls', async () => {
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
    const served = server.requests.length;
    // The network is gone, and so is the server: nothing can answer but the worker.
    await context.setOffline(true);
    await server.close();
    await page.reload();
    await waitForFirstFrame(page);
    assert.equal(await page.evaluate(() => navigator.onLine), false);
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
