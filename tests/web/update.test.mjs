// A new build reaches a page that has the old one installed: the site is
// served, its worker installs; then a changed site (three files changed, its
// worker stamped again by the build's own web/stamp_sw.cmake) is served at
// the same origin. The new worker takes over under a new cache name, the old
// cache is deleted, and from then on nothing of the old site is served, not
// even offline.
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, renameSync, rmSync, symlinkSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { SITE, startServer, launchChromium, closeChromium, openPage, waitForFirstFrame } from './harness.mjs';
import { precached, cacheName, fileOf, digest, changedSite, served, newWorker } from './site-builds.mjs';

test('a changed site replaces the installed one: new cache name, old cache gone, nothing stale served', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'oracle-update-'));
  const [a, b, root] = ['a', 'b', 'site'].map((n) => join(dir, n));
  cpSync(SITE, a, { recursive: true });
  changedSite(a, b);
  symlinkSync(a, root);
  const files = precached(a);
  assert.ok(files.length >= 10, `${files.length} precached files`);
  assert.deepEqual(precached(b), files);
  const changed = files.filter((f) => digest(fileOf(a, f)) !== digest(fileOf(b, f)));
  assert.deepEqual(changed, ['./', 'index.html', 'style.css', 'core.js'], 'the files build B changed');

  const server = await startServer(root);
  const chrome = await launchChromium();
  try {
    const session = await openPage(chrome, server);
    const { page, context } = session;
    const first = await page.evaluate(async () => {
      await navigator.serviceWorker.ready;
      return { controlled: navigator.serviceWorker.controller !== null, keys: await caches.keys() };
    });
    if (!first.controlled) {
      await page.reload();
      await waitForFirstFrame(page);
    }
    assert.deepEqual(first.keys, [cacheName(a)], 'build A\'s cache');

    // Build B at the same origin; the browser looks for a new worker.
    const next = join(dir, 'next');
    symlinkSync(b, next);
    renameSync(next, root);
    const update = await newWorker(page);
    assert.ok(update.updated, `no new worker for build B (caches ${update.keys})`);
    assert.notEqual(cacheName(b), cacheName(a), 'build B\'s worker has build A\'s cache name');
    assert.deepEqual(update.keys, [cacheName(b)], 'the caches once build B\'s worker is active');
    assert.equal(update.controls, true, 'build B\'s worker does not control the open page');

    // From the next load on, build B's files, online and offline.
    const want = Object.fromEntries(files.map((f) => [f, digest(fileOf(b, f))]));
    for (const offline of [false, true]) {
      await context.setOffline(offline);
      await page.reload();
      await waitForFirstFrame(page);
      const where = offline ? 'offline' : 'online';
      assert.equal(await page.evaluate(() => document.querySelector('meta[name="oracle-build"]')?.content), 'B', `${where}: build A's page`);
      const got = await served(page, files);
      assert.deepEqual(got.cached, want, `${where}: the cache holds files of build A`);
      assert.deepEqual(got.fetched, want, `${where}: files of build A served`);
    }
    await context.setOffline(false);
    console.log(`cache ${cacheName(a)} replaced by ${cacheName(b)}; ${files.length} files of build B served, online and offline`);
    await session.finish();
  } finally {
    await closeChromium(chrome);
    await server.close();
    rmSync(dir, { recursive: true, force: true });
  }
});
