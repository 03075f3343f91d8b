// The peer in the web benchmarks: @3d-dice/dice-box, installed by
// scripts/bench-web.sh into build/web/bench-peer (never into the site or
// tests/web's lock file), served from a server of this process on
// 127.0.0.1, beside the oracle measured the same way in the same browser set-up.
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { existsSync, mkdirSync, rmSync, cpSync, readFileSync } from 'node:fs';
import { extname, join, resolve, sep } from 'node:path';
import { gzipSync } from 'node:zlib';
import { HERE, ROOT, launchChromium, closeChromium, waitUntil } from './harness.mjs';
import { cpu, cpuSince, gpuPid, pageRenderer, statusKb, mainThreadCpu, sleep } from './bench-lib.mjs';

export const PEER_DIR = process.env.WEB_BENCH_PEER || join(ROOT, 'build', 'web', 'bench-peer');
const PACKAGE = join(PEER_DIR, 'node_modules', '@3d-dice', 'dice-box');

export function peerVersion() {
  try { return JSON.parse(readFileSync(join(PACKAGE, 'package.json'), 'utf8')).version; } catch { return null; }
}

// The peer's site: its page, the package's dist/ as dice-box/ and its
// assets (the physics module and the default theme) where it looks for them.
export function peerSite() {
  if (!existsSync(join(PACKAGE, 'dist', 'dice-box.es.js'))) return null;
  const dir = join(PEER_DIR, 'site');
  rmSync(dir, { recursive: true, force: true });
  mkdirSync(dir, { recursive: true });
  cpSync(join(HERE, 'fixtures', 'peer'), dir, { recursive: true });
  cpSync(join(PACKAGE, 'dist'), join(dir, 'dice-box'), { recursive: true });
  cpSync(join(PACKAGE, 'dist', 'assets'), join(dir, 'assets', 'dice-box'), { recursive: true });
  return dir;
}

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8',
  '.json': 'application/json', '.wasm': 'application/wasm', '.png': 'image/png', '.jpg': 'image/jpeg',
  '.babylon': 'application/json',
};

// A static server of root with the types dice-box needs; every path asked for is logged.
export async function serveStatic(root) {
  const base = resolve(root);
  const paths = [];
  const server = createServer(async (req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    paths.push(path);
    const file = resolve(base, `.${path.endsWith('/') ? `${path}index.html` : path}`);
    try {
      if (!file.startsWith(base + sep) || !(await stat(file)).isFile()) throw new Error('no file');
      const body = await readFile(file);
      res.writeHead(200, { 'Content-Type': TYPES[extname(file)] || 'application/octet-stream',
                           'Content-Length': body.length, 'Cache-Control': 'no-cache' });
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    paths,
    close: () => new Promise((ok) => { server.close(() => ok()); server.closeAllConnections(); }),
  };
}

// Bytes of the files behind the paths asked for, each once: raw and gzip -9.
export function fetchedBytes(root, paths) {
  let raw = 0, gz = 0;
  const files = [];
  for (const p of new Set(paths)) {
    const file = join(root, p.endsWith('/') ? `${p}index.html` : p);
    if (!existsSync(file)) continue;
    const body = readFileSync(file);
    const z = gzipSync(body, { level: 9 }).length;
    raw += body.length;
    gz += z;
    files.push({ path: p, raw: body.length, gz: z });
  }
  return { raw, gz, files };
}

// One page of either kind in a browser of its own: load to ready, the peak
// memory of its renderer and of the GPU process, then `rolls` rolls with the
// CPU time each costs, and the CPU time of 5 s idle after them.
//   kind.path: page to load; kind.ready(page): ms from navigation start to ready;
//   kind.roll(page): one roll, resolving to its wall time in ms.
export async function measurePage(server, kind, { rolls = 0, viewport = { width: 1004, height: 701 } } = {}) {
  const chrome = await launchChromium();
  try {
    const context = await chrome.browser.newContext({ viewport });
    const page = await context.newPage();
    const problems = [];
    page.on('pageerror', (e) => problems.push(e.message));
    await page.goto(server.url + kind.path);
    const ready = await kind.ready(page);
    await sleep(1000);
    const pid = await pageRenderer(chrome, page);
    const gpu = await gpuPid(chrome);
    const out = { ready, problems, rolls: [], hwmReady: statusKb(pid, 'VmHWM'), gpuHwmReady: gpu ? statusKb(gpu, 'VmHWM') : null };
    for (let i = 0; i < rolls; i++) {
      const c0 = cpu(pid), g0 = cpu(gpu), m0 = mainThreadCpu(pid);
      const wall = await kind.roll(page);
      await sleep(200);
      out.rolls.push({ wall, renderer: cpuSince(pid, c0).onCpu, gpu: cpuSince(gpu, g0).onCpu, main: mainThreadCpu(pid) - m0 });
    }
    if (rolls) {
      const c0 = cpu(pid), g0 = cpu(gpu), m0 = mainThreadCpu(pid);
      await sleep(5000);
      out.idle = { renderer: cpuSince(pid, c0).onCpu, gpu: cpuSince(gpu, g0).onCpu, main: mainThreadCpu(pid) - m0 };
      out.hwm = statusKb(pid, 'VmHWM');
      out.gpuHwm = gpu ? statusKb(gpu, 'VmHWM') : null;
    }
    out.webgl = await page.evaluate(() => {
      const c = document.createElement('canvas');
      const g = c.getContext('webgl2') || c.getContext('webgl');
      const info = g && g.getExtension('WEBGL_debug_renderer_info');
      return g ? (info ? g.getParameter(info.UNMASKED_RENDERER_WEBGL) : 'WebGL') : 'no WebGL';
    });
    await context.close();
    return out;
  } finally {
    await closeChromium(chrome);
  }
}

export const PEER = {
  path: '',
  ready: async (page) => {
    await waitUntil(page, () => window.peerReady === true || window.peerError !== undefined, null,
      { timeout: 60000, what: 'dice-box ready' });
    const error = await page.evaluate(() => window.peerError);
    if (error) throw new Error(`dice-box: ${error}`);
    return page.evaluate(() => performance.getEntriesByName('peer-ready', 'mark')[0].startTime);
  },
  roll: async (page) => (await page.evaluate(() => window.peerRoll())).ms,
};

export const ORACLE = {
  path: '',
  ready: async (page) => {
    await waitUntil(page, () => performance.getEntriesByName('oracle-first-frame', 'mark').length > 0, null,
      { timeout: 30000, what: 'the first frame' });
    return page.evaluate(() => performance.getEntriesByName('oracle-first-frame', 'mark')[0].startTime);
  },
  // One roll by a click on its button, until the button is no longer busy.
  roll: (page) => page.evaluate(() => new Promise((done) => {
    const roll = document.getElementById('roll');
    const t0 = performance.now();
    new MutationObserver((_, observer) => {
      if (roll.getAttribute('aria-disabled') !== 'true') { observer.disconnect(); done(performance.now() - t0); }
    }).observe(roll, { attributes: true, attributeFilter: ['aria-disabled'] });
    roll.click();
  })),
};
