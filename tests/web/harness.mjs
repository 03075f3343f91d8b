// Shared by the web tests and benchmarks: the site served on 127.0.0.1 on a
// port the system picks, the system's headless Chromium with a fresh profile,
// and the checks every page must pass: no console error, no page error, no
// request that leaves the page's origin.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, copyFileSync, rmSync, readdirSync, readFileSync } from 'node:fs';
import { cpus, loadavg, tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { execFileSync } from 'node:child_process';
import { before, after } from 'node:test';
import { chromium } from 'playwright-core';
import { ERROR_EVENTS } from './init-scripts.mjs';
import { track, endProcess } from './processes.mjs';

export const HERE = dirname(fileURLToPath(import.meta.url));
export const ROOT = resolve(HERE, '..', '..');
export const SITE = process.env.WEB_SITE || join(ROOT, 'build', 'web', 'site');
// The test-only module of the fairness test, built beside the tests.
export const FAIRNESS_WASM = process.env.WEB_FAIRNESS_WASM || join(ROOT, 'build', 'web', 'tests', 'web', 'fairness.wasm');
export const OUT_DIR = process.env.WEB_OUT || join(ROOT, 'build', 'web', 'e2e');

// The version the build paints in the footer: project()'s, where a release changes it.
export const APP_VERSION = readFileSync(join(ROOT, 'CMakeLists.txt'), 'utf8')
  .match(/^project\(KestraneOracle VERSION ([0-9.]+) /m)[1];

// The client area of the Windows program's 1020 x 740 window.
export const DEFAULT_VIEWPORT = { width: 1004, height: 701 };

// Debian's chromium is a shell wrapper; the binary behind it is what Playwright drives.
export function chromiumPath() {
  const candidates = [process.env.CHROMIUM_PATH, '/usr/lib/chromium/chromium'];
  for (const c of candidates) if (c && existsSync(c)) return c;
  try {
    return execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
  } catch {
    throw new Error('no Chromium: install Debian\'s chromium or set CHROMIUM_PATH');
  }
}

export const CHROMIUM_FLAGS = [
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
  '--disable-quic',
];

// Launches the system's Chromium headless, with a fresh temporary profile
// (Playwright's default) or, given a profile folder, with that profile and its
// one context. As root Chromium only starts without its sandbox. The
// browser's main process is recorded by its id, to be ended by it.
async function launch(profile, options) {
  const isRoot = typeof process.getuid === 'function' && process.getuid() === 0;
  const settings = {
    executablePath: chromiumPath(), headless: true, chromiumSandbox: !isRoot, args: CHROMIUM_FLAGS, ...options,
  };
  const context = profile ? await chromium.launchPersistentContext(profile, settings) : null;
  const browser = context ? context.browser() : await chromium.launch(settings);
  try {
    const cdp = await browser.newBrowserCDPSession();
    const info = await cdp.send('SystemInfo.getProcessInfo');
    await cdp.detach();
    const browserPid = track(info.processInfo.find((p) => p.type === 'browser')?.id);
    return { browser, browserPid, context };
  } catch (e) {
    await browser.close().catch(() => {});
    throw e;
  }
}

// Playwright hides the scroll bars of a headless browser; with scrollBars
// they take their room, as on a desktop. Playwright turns the back/forward
// cache off; with backForwardCache it is on, as in a user's browser.
// With headless false it shows on the DISPLAY, with the given extra flags.
export async function launchChromium({ scrollBars = false, backForwardCache = false, headless = true, args = [] } = {}) {
  const { browser, browserPid } = await launch(null, {
    ignoreDefaultArgs: [...(scrollBars ? ['--hide-scrollbars'] : []),
      ...(backForwardCache ? ['--disable-back-forward-cache'] : [])],
    headless, args: [...CHROMIUM_FLAGS, ...args],
  });
  return { browser, browserPid };
}

// A browser with an ordinary profile of its own, in a temporary folder that
// closeChromium removes, and the one context of that profile. Unlike the
// off-the-record contexts of launchChromium, here the browser checks the
// page's manifest and icons on its own, as it does for a user.
export async function launchChromiumProfile(contextOptions = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'oracle-profile-'));
  try {
    return { ...(await launch(profile, contextOptions)), profile };
  } catch (e) {
    rmSync(profile, { recursive: true, force: true });
    throw e;
  }
}

// Ends the browser; if its main process outlives close(), it is ended by its id.
export async function closeChromium({ browser, browserPid, profile }) {
  await browser.close().catch(() => {});
  if (browserPid) await endProcess(browserPid);
  if (profile) rmSync(profile, { recursive: true, force: true });
}

// Serves ROOT with the project's own server; every request is logged with
// the status it was answered with.
export async function startServer(root = SITE) {
  assert.ok(existsSync(join(root, 'index.html')), `no site at ${root}: build it first`);
  const { serve } = await import(pathToFileURL(join(ROOT, 'web', 'serve.mjs')).href);
  const requests = [];
  const server = await serve(root, {
    host: '127.0.0.1',
    port: 0,
    onRequest: (req, res) => {
      const entry = { method: req.method, url: req.url, status: 0 };
      requests.push(entry);
      res.on('finish', () => { entry.status = res.statusCode; });
    },
  });
  assert.match(server.url, /^http:\/\/127\.0\.0\.1:\d+\/?$/);
  const origin = new URL(server.url).origin;
  let closed = false;
  return {
    url: origin + '/',
    origin,
    root,
    requests,
    async close() {
      if (closed) return;
      closed = true;
      await server.close();
    },
  };
}

// The site plus test-only files under test/ in a temporary folder, so that
// fixtures and the fairness module are served from the page's own origin.
export function siteWithFixtures(extra = {}) {
  const dir = mkdtempSync(join(tmpdir(), 'oracle-site-'));
  copyTree(SITE, dir);
  copyTree(join(HERE, 'fixtures'), join(dir, 'test'));
  for (const [name, from] of Object.entries(extra)) copyFileSync(from, join(dir, 'test', name));
  const remove = () => rmSync(dir, { recursive: true, force: true });
  // Also when a failure or the deadline ends the process before the test's own remove().
  process.on('exit', remove);
  return { dir, remove };
}

function copyTree(from, to) {
  mkdirSync(to, { recursive: true });
  for (const e of readdirSync(from, { withFileTypes: true })) {
    if (e.isDirectory()) copyTree(join(from, e.name), join(to, e.name));
    else copyFileSync(join(from, e.name), join(to, e.name));
  }
}

// One browser context with the page's watchers attached. Everything the page
// asks for is recorded; finish() closes the context and fails on a console
// error (but those matching allowConsole), a page error, a request to another
// origin or for a file the site does not have. A phone is { isMobile: true,
// hasTouch: true } with its viewport and scale factor.
export async function openPage(chrome, server, {
  viewport = DEFAULT_VIEWPORT, deviceScaleFactor = 1, isMobile = false, hasTouch = false,
  initScripts = [], path = '', waitFirstFrame = true, allowConsole = [], route = null,
  reducedMotion = 'no-preference',
} = {}) {
  // A browser of launchChromiumProfile has its one context, set up at launch.
  const context = chrome.context ??
    await chrome.browser.newContext({ viewport, deviceScaleFactor, isMobile, hasTouch, reducedMotion });
  for (const script of [ERROR_EVENTS, ...initScripts]) await context.addInitScript(script);
  // [url pattern, handler]: to hold back or change what the page fetches.
  if (route) await context.route(...route);
  const problems = [];
  const urls = [];
  const blocked = [];
  context.on('request', (r) => urls.push(r.url()));
  // What the page's own policy stops never leaves the browser.
  context.on('requestfailed', (r) => {
    if (/csp/i.test(r.failure()?.errorText ?? '')) blocked.push(r.url());
  });
  const sent = () => urls.filter((u) => !blocked.includes(u));
  context.on('console', (m) => {
    if (m.type() === 'error' && !allowConsole.some((re) => re.test(m.text()))) {
      problems.push(`console error: ${m.text()} (${m.location().url})`);
    }
  });
  context.on('weberror', (e) => problems.push(`page error: ${e.error().message}`));
  const page = await context.newPage();
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('crash', () => problems.push('the page crashed'));
  await page.goto(server.url + path);
  if (waitFirstFrame) await waitForFirstFrame(page);
  return {
    context, page, urls, blocked, problems,
    async finish() {
      for (const p of context.pages()) {
        const seen = await p.evaluate(() => window.__errorEvents ?? []).catch(() => []);
        problems.push(...seen.map((m) => `error event: ${m}`));
      }
      await context.close();
      assert.deepEqual(problems, [], 'console or page errors');
      assert.deepEqual(sent().filter((u) => !sameOrigin(u, server.origin)), [],
        'requests that leave the page\'s origin');
      // Everything asked of the origin is a file of the site: nothing made up
      // from text on the page, nothing missing.
      const missing = sent().filter((u) => u.startsWith(server.origin))
        .map((u) => decodeURIComponent(new URL(u).pathname))
        .filter((p) => p !== '/' && !existsSync(join(server.root, p)));
      assert.deepEqual(missing, [], 'requests for files the site does not have');
    },
  };
}

// data: and blob: URLs never leave the machine; everything else must be the page's own origin.
function sameOrigin(url, origin) {
  if (url.startsWith('data:') || url.startsWith('blob:')) return true;
  try { return new URL(url).origin === origin; } catch { return false; }
}

// Polls fn(arg) in the page until it gives a true value. The page's content
// security policy forbids eval, and Playwright's waitForFunction needs it.
export async function waitUntil(page, fn, arg, { timeout = 10000, interval = 20, what } = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await page.evaluate(fn, arg);
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out after ${timeout} ms waiting for ${what ?? fn.toString()}`);
    await new Promise((r) => setTimeout(r, interval));
  }
}

export async function waitForFirstFrame(page) {
  await waitUntil(page, () => performance.getEntriesByName('oracle-first-frame', 'mark').length > 0,
    null, { timeout: 15000, what: 'the first frame' });
}

// WEB_SCROLL_BARS=1 runs a test file's pages with scroll bars that take
// their room, as on a desktop, in place of Playwright's hidden ones.
export const SCROLL_BARS = process.env.WEB_SCROLL_BARS === '1';

// One server and one browser for a whole test file, started before its first
// test and ended after its last; each test opens its own context.
export function oracleSuite() {
  const suite = { chrome: null, server: null };
  before(async () => {
    suite.server = await startServer();
    suite.chrome = await launchChromium({ scrollBars: SCROLL_BARS });
  });
  after(async () => {
    if (suite.chrome) await closeChromium(suite.chrome);
    if (suite.server) await suite.server.close();
  });
  suite.open = (options) => openPage(suite.chrome, suite.server, options);
  // Runs fn with a fresh page; the page's checks run only when fn passed, so
  // they never hide its failure.
  suite.with = async (options, fn) => {
    const session = await suite.open(options);
    let ok = false;
    try {
      await fn(session.page, session);
      ok = true;
    } finally {
      if (ok) await session.finish();
      else await session.context.close().catch(() => {});
    }
  };
  return suite;
}

export function outFile(name) {
  mkdirSync(OUT_DIR, { recursive: true });
  return join(OUT_DIR, name);
}

export function listFiles(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
    (e.isDirectory() ? listFiles(join(dir, e.name)) : [join(dir, e.name)]));
}

// How busy the machine is: the last minute's load average per core. Over
// BUSY a test of what an engine plays or paints in real time may retry, and
// says so; under it a short recording is a failure.
export const BUSY = 0.75;
export function machineLoad() {
  const load = loadavg()[0];
  const cores = cpus().length;
  return { load, cores, busy: load / cores >= BUSY, text: `load average ${load.toFixed(1)} on ${cores} cores` };
}
