// The page in the two other engines Debian ships: Firefox ESR, driven by
// puppeteer-core over WebDriver BiDi, and WebKitGTK's MiniBrowser, driven
// through WebKitWebDriver over W3C WebDriver (plain HTTP) on an Xvfb screen of
// its own. Both give the same small session: evaluate, click, type, keys,
// a screenshot. Neither engine's driver reports the page's errors the same
// way, so the page is served with a probe script of the tests' own (never
// in the shipped site) that records every error and policy violation.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { inflateSync } from 'node:zlib';
import { setTimeout as sleep } from 'node:timers/promises';
import { siteWithFixtures } from './harness.mjs';
import { track, endProcess, descendants } from './processes.mjs';

export const FIREFOX = '/usr/bin/firefox-esr';
export const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

// Records, in the page, every error event, rejected promise left unhandled
// and content security policy violation, before the page's own scripts run.
export const PROBE = () => {
  const seen = [];
  window.__problems = seen;
  addEventListener('error', (e) => seen.push(`error: ${e.message || e.target?.src || e.type}`), true);
  addEventListener('unhandledrejection', (e) => seen.push(`unhandled rejection: ${e.reason}`));
  addEventListener('securitypolicyviolation', (e) =>
    seen.push(`content security policy: ${e.violatedDirective} ${e.blockedURI}`));
};

// The site with the probe and the given init scripts in test/probe.js, loaded
// by index.html before anything else (and after the page's policy, which the
// probe must be held to). A function script runs as is, a string as source.
export function probedSite(initScripts = []) {
  const site = siteWithFixtures();
  const body = [PROBE, ...initScripts].map((s) => (typeof s === 'function' ? `(${s})();` : s)).join('\n');
  writeFileSync(join(site.dir, 'test', 'probe.js'), `${body}\n`);
  const index = join(site.dir, 'index.html');
  const html = readFileSync(index, 'utf8');
  const at = html.indexOf('<meta name="referrer"');
  assert.ok(at > 0, 'index.html has changed: no place for the probe');
  writeFileSync(index, `${html.slice(0, at)}<script src="test/probe.js"></script>\n${html.slice(at)}`);
  return site;
}

// The source of a call of fn with args, as the engines run it in the page.
const callSource = (fn, args) => `(${fn})(...${JSON.stringify(args)})`;

// ---- Firefox ----

async function firefoxSession({ width, height, ratio, scrollBars, reducedMotion, env, headless = true }) {
  const { default: puppeteer } = await import('puppeteer-core');
  const browser = await puppeteer.launch({
    browser: 'firefox',
    executablePath: FIREFOX,
    headless,
    env: { ...process.env, ...env },
    extraPrefsFirefox: {
      'ui.useOverlayScrollbars': scrollBars === 'overlay' ? 1 : 0,
      'ui.prefersReducedMotion': reducedMotion ? 1 : 0,
      'media.autoplay.default': 0,
      'browser.shell.checkDefaultBrowser': false,
      // No first-run tab: a reader takes the page in a tab behind it for inactive.
      'browser.startup.homepage_override.mstone': 'ignore',
      'browser.aboutwelcome.enabled': false,
      'startup.homepage_welcome_url': '',
    },
  });
  const pid = track(browser.process()?.pid);
  const page = (await browser.pages())[0] ?? await browser.newPage();
  await page.setViewport({ width, height, deviceScaleFactor: ratio });
  return {
    resize: (w, h) => page.setViewport({ width: w, height: h, deviceScaleFactor: ratio }),
    goto: (url) => page.goto(url),
    reload: () => page.reload(),
    evaluate: (fn, ...args) => page.evaluate(callSource(fn, args)),
    init: (script) => page.evaluateOnNewDocument(typeof script === 'function' ? `(${script})()` : script),
    click: (selector) => page.click(selector),
    type: (text) => page.keyboard.type(text),
    async press(key, modifiers = []) {
      for (const m of modifiers) await page.keyboard.down(m);
      await page.keyboard.press(key === 'Space' ? ' ' : key);
      for (const m of modifiers.reverse()) await page.keyboard.up(m);
    },
    screenshot: () => page.screenshot(),
    async close() {
      await browser.close().catch(() => {});
      if (pid) await endProcess(pid);
    },
  };
}

// ---- WebKit ----

const freePort = () => new Promise((resolve, reject) => {
  const s = createServer();
  s.once('error', reject);
  s.listen(0, '127.0.0.1', () => {
    const { port } = s.address();
    s.close(() => resolve(port));
  });
});

// An Xvfb of this test's own: it picks its display and says which.
let screen = null;
async function ownScreen() {
  if (screen) return screen;
  const x = track(spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '3200x3200x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] }));
  const display = await new Promise((resolve, reject) => {
    let out = '';
    x.stdio[3].on('data', (d) => {
      out += d;
      if (out.includes('\n')) resolve(out.trim());
    });
    x.once('exit', (code) => reject(new Error(`Xvfb ended (${code}) before it had a display`)));
  });
  screen = { display: `:${display}`, x };
  return screen;
}

export async function closeScreen() {
  if (screen) await endProcess(screen.x);
  screen = null;
}

// WebDriver's keys.
const KEYS = { Tab: '\uE004', Enter: '\uE007', Shift: '\uE008', Control: '\uE009', Alt: '\uE00A', Space: ' ' };

async function webkitSession({ width, height, ratio, scrollBars, reducedMotion, env }) {
  const { display } = await ownScreen();
  // GTK's settings: no window decorations in the way of small windows,
  // reduced motion, overlay or classic scroll bars.
  const home = mkdtempSync(join(tmpdir(), 'oracle-webkit-'));
  mkdirSync(join(home, 'gtk-3.0'));
  writeFileSync(join(home, 'gtk-3.0', 'gtk.css'), '* { min-width: 0; min-height: 0; padding: 0; margin: 0; font-size: 3px; }\n');
  writeFileSync(join(home, 'gtk-3.0', 'settings.ini'), `[Settings]\ngtk-enable-animations=${reducedMotion ? 'false' : 'true'}\n` +
    `gtk-overlay-scrolling=${scrollBars === 'overlay' ? 'true' : 'false'}\n`);
  const port = await freePort();
  const driver = track(spawn('WebKitWebDriver', [`--port=${port}`], {
    env: { ...process.env, ...env, DISPLAY: display, XDG_CONFIG_HOME: home, XDG_CACHE_HOME: join(home, 'cache'),
           XDG_DATA_HOME: join(home, 'data'), GDK_SCALE: String(ratio), GDK_BACKEND: 'x11' },
    stdio: ['ignore', 'ignore', 'pipe'],
  }));
  let log = '';
  driver.stderr.on('data', (d) => { log = (log + d).slice(-4000); });
  const base = `http://127.0.0.1:${port}`;
  const wd = async (method, path, body) => {
    const r = await fetch(base + path, {
      method, headers: { 'content-type': 'application/json' }, body: body ? JSON.stringify(body) : undefined,
    });
    const j = await r.json();
    if (!r.ok) throw new Error(`WebDriver ${method} ${path}: ${j.value?.message ?? JSON.stringify(j)}`);
    return j.value;
  };
  // The driver starts the browser, which starts its own processes: all end
  // with the session, or by their ids.
  const family = () => descendants(driver.pid).map((p) => track(p));
  const close = async (members = family()) => {
    await endProcess(driver);
    await Promise.all(members.map((p) => endProcess(p, { term: false })));
    rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 50 });
  };
  for (let i = 0; ; i++) {
    try { await fetch(`${base}/status`); break; } catch (e) {
      if (i > 200 || driver.exitCode !== null) {
        await close();
        throw new Error(`WebKitWebDriver did not start: ${log}`);
      }
      await sleep(25);
    }
  }
  let id;
  try {
    id = (await wd('POST', '/session', { capabilities: { alwaysMatch: {
      'webkitgtk:browserOptions': { binary: MINIBROWSER, args: ['--automation'] } } } })).sessionId;
  } catch (e) {
    await close();
    throw e;
  }
  const s = `/session/${id}`;
  const evaluate = async (fn, ...args) => {
    const r = await wd('POST', `${s}/execute/async`, {
      script: `const done = arguments[0]; Promise.resolve().then(() => ${callSource(fn, args)})
        .then((v) => done({ value: v === undefined ? null : v }), (e) => done({ error: String(e && e.stack || e) }));`,
      args: [],
    });
    if (r?.error) throw new Error(`in the page: ${r.error}`);
    return r.value;
  };
  const element = async (selector) =>
    Object.values(await wd('POST', `${s}/element`, { using: 'css selector', value: selector }))[0];
  const keys = (list) => wd('POST', `${s}/actions`, { actions: [{ type: 'key', id: 'keyboard', actions: list }] });
  // The window's outer size, corrected until the viewport has the size asked.
  const setViewport = async () => {
    const [width, height] = size;
    let [iw, ih] = await evaluate(() => [innerWidth, innerHeight]);
    if (iw === width && ih === height) return;
    const outer = await wd('GET', `${s}/window/rect`);
    let [w, h] = [outer.width + width - iw, outer.height + height - ih];
    for (let i = 0; i < 6; i++) {
      await wd('POST', `${s}/window/rect`, { width: w, height: h });
      // GTK sizes the window in its own time: until two looks agree.
      let last = '';
      for (let k = 0; k < 40; k++) {
        [iw, ih] = await evaluate(() => [innerWidth, innerHeight]);
        if (`${iw}x${ih}` === last) break;
        last = `${iw}x${ih}`;
        await sleep(50);
      }
      if (iw === width && ih === height) return;
      [w, h] = [w + width - iw, h + height - ih];
    }
    throw new Error(`MiniBrowser keeps its viewport ${iw} x ${ih}, not ${width} x ${height}`);
  };
  let size = [width, height];
  return {
    async resize(w, h) {
      size = [w, h];
      await setViewport();
    },
    // MiniBrowser's window shows a progress bar while a page loads, which
    // takes from the viewport's height: the size is set again after each load.
    async goto(url) {
      await wd('POST', `${s}/url`, { url });
      await setViewport();
    },
    async reload() {
      await wd('POST', `${s}/refresh`, {});
      await setViewport();
    },
    evaluate,
    click: async (selector) => wd('POST', `${s}/element/${await element(selector)}/click`, {}),
    type: (text) => keys([...text].flatMap((c) => [{ type: 'keyDown', value: c }, { type: 'keyUp', value: c }])),
    press: (key, modifiers = []) => keys([
      ...modifiers.map((m) => ({ type: 'keyDown', value: KEYS[m] })),
      { type: 'keyDown', value: KEYS[key] ?? key }, { type: 'keyUp', value: KEYS[key] ?? key },
      ...modifiers.reverse().map((m) => ({ type: 'keyUp', value: KEYS[m] })),
    ]),
    screenshot: async () => Buffer.from(await wd('GET', `${s}/screenshot`), 'base64'),
    async close() {
      const members = family();
      await wd('DELETE', s).catch(() => {});
      await close(members);
    },
  };
}

export const ENGINES = {
  firefox: { open: firefoxSession, present: () => existsSync(FIREFOX), ratio: 3 },
  webkit: { open: webkitSession, present: () => existsSync(MINIBROWSER), ratio: 3 },
};

// A session of the engine at this size and pixel ratio, with classic or
// overlay scroll bars, reduced motion or not, and extra environment for the
// browser (the sound server).
export async function openEngine(name, { width = 1004, height = 701, ratio = 1, scrollBars = 'classic',
  reducedMotion = false, env = {}, headless = true } = {}) {
  const engine = ENGINES[name];
  assert.ok(engine, `no engine ${name}`);
  return engine.open({ width, height, ratio, scrollBars, reducedMotion, env, headless });
}

export async function waitFor(session, fn, arg, { timeout = 10000, interval = 25, what } = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    const v = await session.evaluate(fn, arg);
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out after ${timeout} ms waiting for ${what ?? fn}`);
    await sleep(interval);
  }
}

// The pixels of a screenshot: 8-bit RGB or RGBA PNG, not interlaced.
export function decodePng(buf) {
  assert.equal(buf.readUInt32BE(12), 0x49484452, 'not a PNG');
  const width = buf.readUInt32BE(16);
  const height = buf.readUInt32BE(20);
  const [depth, type, , , interlace] = buf.subarray(24, 29);
  assert.ok(depth === 8 && (type === 2 || type === 6) && interlace === 0, `PNG of depth ${depth}, type ${type}`);
  const channels = type === 6 ? 4 : 3;
  const parts = [];
  for (let at = 8; at < buf.length;) {
    const len = buf.readUInt32BE(at);
    if (buf.toString('latin1', at + 4, at + 8) === 'IDAT') parts.push(buf.subarray(at + 8, at + 8 + len));
    at += 12 + len;
  }
  const raw = inflateSync(Buffer.concat(parts));
  const stride = width * channels;
  const out = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? out[y * stride + i - channels] : 0;
      const b = y > 0 ? out[(y - 1) * stride + i] : 0;
      const c = y > 0 && i >= channels ? out[(y - 1) * stride + i - channels] : 0;
      let v = line[i];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const [pa, pb, pc] = [Math.abs(p - a), Math.abs(p - b), Math.abs(p - c)];
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[y * stride + i] = v & 255;
    }
  }
  return { width, height, rgb: (x, y) => Array.from(out.subarray((y * width + x) * channels, (y * width + x) * channels + 3)) };
}
