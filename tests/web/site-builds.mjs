// Two builds of the site, for the tests of a new build reaching a browser that
// has the old one: its precache list and cache name, and build B made from A.
import { createHash } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { appendFileSync, cpSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { ROOT } from './harness.mjs';

const CMAKE = process.env.CMAKE_COMMAND || 'cmake';

export const precached = (dir) => [...readFileSync(join(dir, 'sw.js'), 'utf8').matchAll(/^ {2}'([^']+)',$/gm)].map((m) => m[1]);
export const cacheName = (dir) => /const CACHE = '([^']+)'/.exec(readFileSync(join(dir, 'sw.js'), 'utf8'))[1];
export const fileOf = (dir, f) => join(dir, f === './' ? 'index.html' : f);
export const digest = (file) => createHash('sha256').update(readFileSync(file)).digest('hex');

// Build B: the site with a mark in its page, a rule in its stylesheet and a
// line in a module, and its worker stamped as the build stamps it.
export function changedSite(a, b) {
  cpSync(a, b, { recursive: true });
  const index = join(b, 'index.html');
  writeFileSync(index, readFileSync(index, 'utf8').replace('<title>', '<meta name="oracle-build" content="B">\n<title>'));
  appendFileSync(join(b, 'style.css'), '\n#stage { outline: none; }\n');
  appendFileSync(join(b, 'core.js'), '\n// build B\n');
  execFileSync(CMAKE, [`-DSITE_DIR=${b}`, `-DFILES=${precached(a).join(',')}`, `-DTEMPLATE=${join(ROOT, 'web', 'sw.js.in')}`,
    `-DOUTPUT=${join(b, 'sw.js')}`, '-P', join(ROOT, 'web', 'stamp_sw.cmake')]);
}

// The digest of every precached file as the page gets it now, through its
// worker, and as the worker's cache holds it.
export const served = (page, files) => page.evaluate(async (list) => {
  const hex = async (r) => Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', await r.arrayBuffer())),
    (x) => x.toString(16).padStart(2, '0')).join('');
  const keys = await caches.keys();
  const out = { fetched: {}, cached: {} };
  for (const f of list) {
    out.fetched[f] = await hex(await fetch(f));
    const hit = keys.length === 1 ? await (await caches.open(keys[0])).match(f) : undefined;
    out.cached[f] = hit ? await hex(hit) : null;
  }
  return out;
}, files);


// Asks the browser to look for a new worker, and waits until one has taken
// over or given up: whether it did, the caches then, and whether it controls the page.
export const newWorker = (page) => page.evaluate(async () => {
  const reg = await navigator.serviceWorker.ready;
  await reg.update();
  const incoming = reg.installing || reg.waiting;
  if (!incoming) return { updated: false, keys: await caches.keys() };
  await new Promise((ok) => {
    const done = () => { if (incoming.state === 'activated' || incoming.state === 'redundant') ok(); };
    incoming.addEventListener('statechange', done);
    done();
  });
  return { updated: incoming.state === 'activated', keys: await caches.keys(), controls: navigator.serviceWorker.controller === incoming };
});
