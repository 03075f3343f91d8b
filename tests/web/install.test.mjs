// The web app manifest and its icons as a browser installs them, and what a
// first visit costs: everything a browser with an ordinary profile fetches,
// the service worker's precache and the browser's own install check included.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { gzipSync } from 'node:zlib';
import {
  SITE, startServer, launchChromiumProfile, closeChromium, openPage,
} from './harness.mjs';

// Bytes a first visit may cost with gzip -9 (what a server that compresses sends).
const FIRST_VISIT_BUDGET = 100000;
const PHONE = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

const manifest = JSON.parse(readFileSync(join(SITE, 'manifest.webmanifest'), 'utf8'));
const purposes = (icon) => (icon.purpose ?? 'any').split(/\s+/);

// Width and height from a PNG's header chunk.
function pngSize(file) {
  const b = readFileSync(file);
  assert.equal(b.subarray(0, 8).toString('hex'), '89504e470d0a1a0a', `${file} is not a PNG`);
  assert.equal(b.subarray(12, 16).toString('latin1'), 'IHDR', `${file} has no header chunk`);
  return `${b.readUInt32BE(16)}x${b.readUInt32BE(20)}`;
}

// One browser with an ordinary profile, its first visit to a fresh server,
// and the checks of the page.
async function firstVisit(fn) {
  const server = await startServer();
  const chrome = await launchChromiumProfile(PHONE);
  try {
    const session = await openPage(chrome, server);
    await session.page.evaluate(async () => { await navigator.serviceWorker.ready; });
    await fn(session, server);
    await session.finish();
  } finally {
    await closeChromium(chrome);
    await server.close();
  }
}

test('the manifest has an id, and install icons of 192 and 512 px, one maskable, each the size it says', () => {
  assert.equal(typeof manifest.id, 'string', 'no id');
  assert.notEqual(manifest.id.trim(), '', 'an empty id');
  for (const icon of manifest.icons) {
    assert.equal(icon.type, 'image/png', icon.src);
    assert.equal(pngSize(join(SITE, icon.src)), icon.sizes, `${icon.src}: the image is not the size the manifest says`);
  }
  for (const sizes of ['192x192', '512x512']) {
    assert.ok(manifest.icons.some((i) => i.sizes === sizes && purposes(i).includes('any')), `no ${sizes} icon for any use`);
  }
  const maskable = manifest.icons.filter((i) => purposes(i).includes('maskable'));
  assert.ok(maskable.some((i) => Number(i.sizes.split('x')[0]) >= 192), 'no maskable icon of 192 px or more');
});

test('the browser installs it: the id within the site, no installability error, the maskable die in the safe zone', () =>
  firstVisit(async ({ page, context }, server) => {
    const cdp = await context.newCDPSession(page);
    const { errors, manifest: parsed } = await cdp.send('Page.getAppManifest');
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    await cdp.detach();
    assert.deepEqual(errors, [], 'manifest errors');
    assert.deepEqual(installabilityErrors, [], 'the page cannot be installed');
    assert.equal(new URL(parsed.id).origin, server.origin, `id ${parsed.id} outside the site`);

    const background = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(manifest.background_color)
      .slice(1).map((h) => parseInt(h, 16));
    for (const icon of manifest.icons.filter((i) => purposes(i).includes('maskable'))) {
      // A platform may cut away everything outside the central circle of 80 %
      // of the width: there only the background, and no pixel transparent.
      const seen = await page.evaluate(async ([src, bg]) => {
        const img = new Image();
        img.src = src;
        await img.decode();
        const n = img.naturalWidth;
        const c = document.createElement('canvas');
        c.width = n;
        c.height = n;
        const g = c.getContext('2d', { willReadFrequently: true });
        g.drawImage(img, 0, 0);
        const d = g.getImageData(0, 0, n, n).data;
        let minAlpha = 255, outside = 0, reach = 0;
        for (let y = 0; y < n; y++) {
          for (let x = 0; x < n; x++) {
            const i = (y * n + x) * 4;
            minAlpha = Math.min(minAlpha, d[i + 3]);
            if (d[i] === bg[0] && d[i + 1] === bg[1] && d[i + 2] === bg[2]) continue;
            // The farthest point of the pixel from the centre.
            const r = Math.hypot(Math.abs(x + 0.5 - n / 2) + 0.5, Math.abs(y + 0.5 - n / 2) + 0.5) / n;
            reach = Math.max(reach, r);
            if (r > 0.4) outside++;
          }
        }
        return { minAlpha, outside, reach };
      }, [icon.src, background]);
      assert.equal(seen.minAlpha, 255, `${icon.src} is not opaque to its edges`);
      assert.equal(seen.outside, 0, `${icon.src}: ${seen.outside} pixels outside the safe zone that are not the manifest's background ${manifest.background_color} (the die, or the icon's ground in another colour)`);
      // Not lost in the middle either: the die fills most of the safe zone.
      assert.ok(seen.reach > 0.36, `${icon.src}: the die reaches only ${seen.reach.toFixed(3)} of the width from the centre`);
    }
  }));

test(`a first visit costs at most ${FIRST_VISIT_BUDGET} bytes with gzip -9, each file sent once`, () =>
  firstVisit(async ({ page, context }, server) => {
    // The browser's install check fetches the manifest and the icon it would
    // install; this waits for it to finish.
    const cdp = await context.newCDPSession(page);
    await cdp.send('Page.getInstallabilityErrors');
    await cdp.detach();
    const sent = server.requests.filter((r) => r.status === 200);
    const rows = sent.map((r) => {
      const path = decodeURIComponent(new URL(r.url, server.url).pathname);
      const body = readFileSync(join(SITE, path.endsWith('/') ? `${path}index.html` : path));
      return { path, bytes: body.length, gzip: gzipSync(body, { level: 9 }).length };
    });
    const total = rows.reduce((sum, r) => sum + r.gzip, 0);
    console.log(rows.map((r) => `${r.path} ${r.bytes} bytes, ${r.gzip} with gzip -9`).join('\n'));
    console.log(`first visit: ${rows.length} files sent (and ${server.requests.length - sent.length} ` +
      `answered 304 Not Modified or otherwise), ${total} bytes with gzip -9`);
    const twice = rows.map((r) => r.path).filter((p, i, all) => all.indexOf(p) !== i);
    assert.deepEqual(twice, [], 'files sent twice in one visit');
    assert.ok(total <= FIRST_VISIT_BUDGET, `the first visit costs ${total} bytes with gzip -9`);

    // The install icons are the browser's to fetch when it installs the app;
    // the worker keeps the page and the favicons it shows.
    const cached = await page.evaluate(async () => {
      const urls = [];
      for (const name of await caches.keys()) {
        for (const req of await (await caches.open(name)).keys()) urls.push(new URL(req.url).pathname);
      }
      return urls;
    });
    const installIcons = manifest.icons.filter((i) => Number(i.sizes.split('x')[0]) >= 192).map((i) => `/${i.src}`);
    assert.deepEqual(cached.filter((u) => installIcons.includes(u)), [], 'install icons in the worker\'s cache');
  }));
