// A new release on a static host that sends only its defaults: Debian's nginx
// with no configuration for the site sends Last-Modified and ETag but no
// Cache-Control, and a browser may then keep a file it has as fresh for a
// tenth of its age, without asking. The offline copy that the new release's
// worker makes must hold the new release's files, not the old ones the
// browser still has.
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readdirSync, renameSync, rmSync, statSync, symlinkSync, utimesSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { SITE, launchChromium, closeChromium, openPage, waitForFirstFrame } from './harness.mjs';
import { startNginx } from './nginx.mjs';
import { precached, cacheName, fileOf, digest, changedSite, served, newWorker } from './site-builds.mjs';

const DAY = 86400;
// Every file's time, as unzipping a release made then leaves it.
function stamp(dir, seconds) {
  for (const name of readdirSync(dir)) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) stamp(path, seconds);
    utimesSync(path, seconds, seconds);
  }
}

test('on a host with its default headers, a new release\'s offline copy holds the new files', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'oracle-static-host-'));
  const [a, b, root] = ['a', 'b', 'site'].map((n) => join(dir, n));
  cpSync(SITE, a, { recursive: true });
  changedSite(a, b);
  const now = Date.now() / 1000;
  stamp(a, now - 30 * DAY);  // an old release: fresh for three days by the browser's rule
  stamp(b, now - DAY);
  symlinkSync(a, root);
  const files = precached(a);
  const server = await startNginx(root, { kind: 'default' });
  const chrome = await launchChromium();
  try {
    // The premise: the host gives the browser no rule of its own.
    const head = await fetch(server.url + 'core.js');
    assert.equal(head.headers.get('cache-control'), null, 'the host sends Cache-Control');
    assert.ok(head.headers.get('last-modified') && head.headers.get('etag'), 'the host sends no validators');

    const session = await openPage(chrome, server);
    const { page, context } = session;
    if (!(await page.evaluate(async () => { await navigator.serviceWorker.ready; return navigator.serviceWorker.controller !== null; }))) {
      await page.reload();
      await waitForFirstFrame(page);
    }
    assert.deepEqual(await page.evaluate(() => caches.keys()), [cacheName(a)], 'the old release\'s cache');

    // The new release, unzipped over the old one.
    const next = join(dir, 'next');
    symlinkSync(b, next);
    renameSync(next, root);
    const update = await newWorker(page);
    assert.ok(update.updated, `no new worker for the new release (caches ${update.keys})`);
    assert.deepEqual(update.keys, [cacheName(b)], 'the caches once the new worker is active');

    const want = Object.fromEntries(files.map((f) => [f, digest(fileOf(b, f))]));
    const got = await served(page, files);
    const stale = files.filter((f) => got.cached[f] === digest(fileOf(a, f)) && want[f] !== got.cached[f]);
    assert.deepEqual(stale, [], 'the new offline copy holds the old release\'s files');
    assert.deepEqual(got.cached, want, 'the new offline copy is not the new release');
    await context.setOffline(true);
    await page.reload();
    await waitForFirstFrame(page);
    assert.equal(await page.evaluate(() => document.querySelector('meta[name="oracle-build"]')?.content), 'B',
      'offline: the old release\'s page');
    await context.setOffline(false);
    const asked = server.requests().filter((r) => r.status === 200 || r.status === 304);
    console.log(`nginx with its defaults: ${asked.length} requests answered; the new worker's ${files.length} files are the new release's`);
    await session.finish();
  } finally {
    await closeChromium(chrome);
    await server.close();
    rmSync(dir, { recursive: true, force: true });
  }
});
