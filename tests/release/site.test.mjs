// The release's site zip on a real web server: unzipped, served by Debian's
// nginx with the configuration hosts copy (packaging/nginx), at the root of a
// domain and under /oracle/. Each time, in Chromium: the page loads and rolls,
// oracle.wasm comes as application/wasm, the service worker is checked with
// the server on every visit, the session survives a reload, and after one
// visit the page loads and rolls with the server gone.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, renameSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { launchChromium, closeChromium, openPage, waitForFirstFrame } from '../web/harness.mjs';
import { rollOnce, expectLine, readHistory } from '../web/page.mjs';
import { startNginx } from '../web/nginx.mjs';

const DIST = join(process.env.OUT, 'dist');
const zipName = readFileSync(join(DIST, 'SHA256SUMS'), 'utf8').match(/  (\S+-web\.zip)$/m)[1];

// The site as a host gets it: the zip's one folder, renamed to where it is served.
function unzipSite(into) {
  execFileSync('unzip', ['-q', join(DIST, zipName), '-d', into]);
  const site = join(into, 'oracle');
  renameSync(join(into, zipName.replace(/\.zip$/, '')), site);
  return site;
}

for (const prefix of ['/', '/oracle/']) {
  test(`the site zip on nginx at ${prefix}: loads, rolls, right types and caching, session kept, offline after one visit`, async () => {
    const dir = mkdtempSync(join(tmpdir(), 'oracle-site-'));
    mkdirSync(join(dir, 'www'));
    const site = unzipSite(join(dir, 'www'));
    let server = await startNginx(site, { prefix });
    const chrome = await launchChromium();
    try {
      const heads = {};
      for (const f of ['', 'index.html', 'oracle.wasm', 'sw.js', 'oracle.js', 'manifest.webmanifest', 'style.css']) {
        const r = await fetch(server.url + f);
        assert.equal(r.status, 200, `${prefix}${f}: status ${r.status}`);
        heads[f] = { type: r.headers.get('content-type'), cache: r.headers.get('cache-control') };
      }
      console.log(prefix, JSON.stringify(heads));
      assert.equal(heads['oracle.wasm'].type, 'application/wasm', 'oracle.wasm\'s type');
      assert.match(heads['manifest.webmanifest'].type, /^application\/manifest\+json/, 'the manifest\'s type');
      assert.match(heads['oracle.js'].type, /^text\/javascript/, 'a module\'s type');
      assert.match(heads[''].type, /^text\/html/, 'the page\'s type');
      // A worker kept for a day would keep a release from players for a day.
      assert.match(heads['sw.js'].cache ?? '', /no-cache|max-age=0\b/, 'sw.js may be cached without asking the server');
      if (prefix !== '/') {
        assert.equal((await fetch(server.origin + '/index.html')).status, 404, 'the site answers outside its sub-path');
      }

      const session = await openPage(chrome, server);
      const { page, context } = session;
      // A worker that cannot be fetched or registered is never ready: a bound.
      const scope = await page.evaluate(() => Promise.race([navigator.serviceWorker.ready.then((r) => r.scope),
        new Promise((ok) => { setTimeout(() => ok(null), 15000); })]));
      assert.equal(scope, server.url, 'the service worker\'s scope (null: none ready within 15 s)');
      await page.locator('#question').fill('Will it hold here?');
      expectLine(await rollOnce(page), 'Will it hold here?');

      await page.reload();
      await waitForFirstFrame(page);
      const kept = await readHistory(page);
      assert.equal(kept.length, 1, `history after a reload: ${kept}`);
      expectLine(kept[0], 'Will it hold here?');
      assert.equal(await page.evaluate(() => navigator.serviceWorker.controller !== null), true,
        'the worker does not control the page after a visit');

      // No network and no server: only the worker can answer.
      await context.setOffline(true);
      await server.close();
      server = null;
      await page.reload();
      await waitForFirstFrame(page);
      expectLine(await rollOnce(page), 'Will it hold here?');
      assert.equal((await readHistory(page)).length, 2, 'offline: the session\'s two rolls');
      console.log(`${prefix}: loaded, rolled, kept its session over a reload, rolled offline`);
      await session.finish();
    } finally {
      await closeChromium(chrome);
      if (server) await server.close();
      rmSync(dir, { recursive: true, force: true });
    }
  });
}
