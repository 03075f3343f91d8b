// The page as a screen reader on Linux meets it: through AT-SPI, from a
// process of its own (atspi/client.py), in a browser that shows on the
// screen of atspi/session.sh with its accessibility switched on.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { createInterface } from 'node:readline';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { after } from 'node:test';
import { HERE, launchChromium, closeChromium, startServer } from './harness.mjs';
import { openEngine, probedSite, closeScreen } from './engines.mjs';
import { FORCED_FACES } from './init-scripts.mjs';
import { track, endProcess } from './processes.mjs';
import { TITLE } from './oracle-texts.mjs';

// The site with the hook that forces the draw (window.__nextFaces), served
// from the first call on and removed after the file's tests; resolves to the server.
export function forcedFacesSite() {
  const site = probedSite([FORCED_FACES]);
  let server = null;
  after(async () => {
    await server?.close();
    await closeScreen();
    site.remove();
  });
  return async () => { server ??= await startServer(site.dir); return server; };
}

export function inSession() {
  return Boolean(process.env.DBUS_SESSION_BUS_ADDRESS && process.env.XDG_RUNTIME_DIR && process.env.DISPLAY);
}

// The client: one request, one answer, in order.
export async function startClient() {
  const child = track(spawn('/usr/bin/python3', ['-W', 'ignore', join(HERE, 'atspi', 'client.py'), TITLE],
    { stdio: ['pipe', 'pipe', 'inherit'] }));
  const answers = [];
  let wake = null;
  createInterface({ input: child.stdout }).on('line', (l) => { answers.push(JSON.parse(l)); wake?.(); });
  const next = async (timeout = 20000) => {
    const end = Date.now() + timeout;
    while (!answers.length) {
      if (child.exitCode !== null) throw new Error(`the AT-SPI client ended (${child.exitCode})`);
      if (Date.now() > end) throw new Error('the AT-SPI client did not answer');
      await Promise.race([new Promise((r) => { wake = r; }), sleep(100)]);
    }
    return answers.shift();
  };
  assert.deepEqual(await next(), { ready: true });
  const ask = async (req) => {
    child.stdin.write(`${JSON.stringify(req)}\n`);
    const a = await next();
    if (a.error) throw new Error(`AT-SPI client: ${a.error}`);
    return a;
  };
  return {
    ask,
    // Until the page's document shows in the tree with its controls.
    async controls(timeout = 20000) {
      const end = Date.now() + timeout;
      for (;;) {
        child.stdin.write(`${JSON.stringify({ do: 'controls' })}\n`);
        const a = await next();
        if (!a.error && a.controls.length >= 4) return a.controls;
        if (Date.now() > end) throw new Error(`the page's controls never showed: ${JSON.stringify(a)}`);
        await sleep(250);
      }
    },
    events: async () => (await ask({ do: 'events' })).events,
    // It ends when its input does.
    async close() {
      child.stdin.end();
      await endProcess(child, { term: false });
    },
  };
}

// A browser showing on the session's screen, accessible, at a size, with the
// init scripts run before the page's own; the session of keys, clicks and
// evaluations that keys.mjs and these tests use.
export async function openAccessible(engine, { width, height, ratio = 1, mobile = false }, initScripts) {
  if (engine === 'chromium') {
    const chrome = await launchChromium({ headless: false, args: ['--force-renderer-accessibility'] });
    const context = await chrome.browser.newContext({
      viewport: { width, height }, deviceScaleFactor: ratio, isMobile: mobile, hasTouch: mobile });
    for (const s of initScripts) await context.addInitScript(s);
    const page = await context.newPage();
    return {
      goto: (url) => page.goto(url),
      press: (key, modifiers = []) => page.keyboard.press([...modifiers, key].join('+')),
      click: (selector) => page.locator(selector).click(),
      evaluate: (fn, arg) => page.evaluate(fn, arg),
      close: () => closeChromium(chrome),
    };
  }
  const s = await openEngine(engine, { width, height, ratio, headless: false, env: { GNOME_ACCESSIBILITY: '1' } });
  for (const script of initScripts) await s.init(script);
  return s;
}

// Keys from the X server, as a keyboard gives them, to the browser's window
// on the session's own screen (nothing else shows there): xFocus gives that
// window the keyboard and the element of `selector` the focus (a click on the
// page's left margin first puts the keyboard in the page: Firefox keeps it in
// its address bar otherwise), xKey presses a key.
export const xKey = (key) => execFileSync('xdotool', ['key', key]);

export async function xFocus(s, selector) {
  const ids = execFileSync('xdotool', ['search', '--onlyvisible', '--name', TITLE], { encoding: 'utf8' })
    .trim().split('\n');
  const id = ids[ids.length - 1];
  execFileSync('xdotool', ['windowfocus', '--sync', id]);
  const geometry = execFileSync('xdotool', ['getwindowgeometry', '--shell', id], { encoding: 'utf8' });
  const height = Number(/HEIGHT=(\d+)/.exec(geometry)[1]);
  execFileSync('xdotool', ['mousemove', '--window', id, '12', String(Math.round(height * 0.6)), 'click', '1']);
  await sleep(200);
  await s.evaluate((sel) => document.querySelector(sel).focus(), selector);
}

// What a reader is told of a live region in a stretch of events: the events
// that add to a region that is live and not busy, each with the text it adds.
// Firefox adds the new child with children-changed:add on the region;
// Chromium also sends the child's own text-changed:insert, which a reader
// takes for the same change (Orca: a redundant notification).
export function announcements(events) {
  return events.filter((e) => e.live && e.live !== 'off' && e.type.startsWith('object:children-changed:add') &&
    e.source.role === 'status bar').map((e) => e.child.text);
}

// Text a region took while it was busy or off: never announced.
export const quietChanges = (events) => events.filter((e) => e.live === 'off' &&
  (e.type.startsWith('object:text-changed:insert') || e.type.startsWith('object:children-changed:add')));

// One line a transcript holds per event.
export function transcriptLine(e) {
  const what = e.child ? `[${e.child.role}] ${JSON.stringify(e.child.text)}` : JSON.stringify(e.text ?? '');
  return `${e.type} on [${e.source?.role}${e.source?.name ? ` "${e.source.name}"` : ''}]` +
    `${e.live ? ` live=${e.live}` : ''} (${e.detail1}, ${e.detail2}) ${what}`;
}
