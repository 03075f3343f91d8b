// Shared by the web benchmarks: the pages served for them, the browser's
// processes and what /proc says of them, Chromium's own task metrics and
// small statistics. Nothing here asserts.
import { readFileSync, writeFileSync, readdirSync, mkdtempSync, cpSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { execFileSync } from 'node:child_process';
import { HERE, launchChromium, closeChromium, waitForFirstFrame, waitUntil, SITE } from './harness.mjs';

export const CLK_TCK = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export const median = (v) => {
  const s = [...v].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};
export const f0 = (x) => x.toFixed(0), f1 = (x) => x.toFixed(1), f2 = (x) => x.toFixed(2);
// "median (min to max)" of a list, with a number format.
export const spread = (v, f = f1, unit = ' ms') =>
  `${f(median(v))}${unit} (${f(Math.min(...v))} to ${f(Math.max(...v))})`;
export const mib = (kb) => `${f1(kb / 1024)} MiB`;

// A built site (the oracle's, by default) and the fixtures under test/, in a
// temporary folder, with the oracle's page again as test/bench-frame.html: the
// same index.html, told not to start by itself, its links pointed one folder up
// (its policy allows no <base>), with the benchmark's module beside it.
export function benchSite(root = SITE) {
  const dir = mkdtempSync(join(tmpdir(), 'oracle-bench-'));
  cpSync(root, dir, { recursive: true });
  cpSync(join(HERE, 'fixtures'), join(dir, 'test'), { recursive: true });
  const html = readFileSync(join(root, 'index.html'), 'utf8')
    .replace(/<html([^>]*)>/i, '<html$1 data-no-autostart>')
    .replace(/ (href|src)="(?![a-z]+:|\/|#)/g, ' $1="../')
    .replace(/<\/body>/i, '<script type="module" src="bench-frame.js"></script></body>');
  writeFileSync(join(dir, 'test', 'bench-frame.html'), html);
  return { dir, remove: () => rmSync(dir, { recursive: true, force: true }) };
}

// Puts the texts recorded from the oracle's frame into the minimal page with texts.
export function writeMinimalTexts(siteDir, texts) {
  const file = join(siteDir, 'test', 'minimal-texts.js');
  const source = readFileSync(file, 'utf8');
  const list = JSON.stringify(texts.map(({ s, x, y, font, colour }) => ({ s, x, y, font, colour })));
  const out = source.replace('/* recorded texts */ []', list);
  if (out === source) throw new Error('minimal-texts.js has no place for the recorded texts');
  writeFileSync(file, out);
}

// The browser's processes, by type and pid.
export async function processes(chrome) {
  const cdp = await chrome.browser.newBrowserCDPSession();
  const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
  await cdp.detach();
  return processInfo;
}
export async function gpuPid(chrome) {
  return (await processes(chrome)).find((p) => p.type === 'GPU')?.id ?? null;
}

export const statusKb = (pid, field) =>
  Number(new RegExp(`^${field}:\\s+(\\d+)`, 'm').exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1]);

// Private memory of a process now: what it does not share with others (kB).
export function privateKb(pid) {
  const text = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
  const kb = (f) => Number(new RegExp(`^${f}:\\s+(\\d+)`, 'm').exec(text)?.[1] ?? 0);
  return kb('Private_Clean') + kb('Private_Dirty');
}

// User + system CPU time (ms, in kernel ticks) and time on a CPU of all
// threads from the scheduler (ms).
export function cpu(pid) {
  if (!pid) return { ms: 0, onCpu: 0 };
  const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').replace(/^.*\) /, '').split(' ');
  const ticks = Number(fields[11]) + Number(fields[12]);
  let onCpuNs = 0;
  let tasks = [];
  try { tasks = readdirSync(`/proc/${pid}/task`); } catch { /* ended */ }
  for (const t of tasks) {
    try { onCpuNs += Number(readFileSync(`/proc/${pid}/task/${t}/schedstat`, 'utf8').split(' ')[0]); } catch { /* ended */ }
  }
  return { ms: ticks * 1000 / CLK_TCK, onCpu: onCpuNs / 1e6 };
}
export const cpuSince = (pid, c0) => { const c = cpu(pid); return { ms: c.ms - c0.ms, onCpu: c.onCpu - c0.onCpu }; };

// Time on a CPU of a process's main thread (its thread id is its pid), ms.
export function mainThreadCpu(pid) {
  try { return Number(readFileSync(`/proc/${pid}/task/${pid}/schedstat`, 'utf8').split(' ')[0]) / 1e6; } catch { return 0; }
}

// The renderer process that runs the page: the one whose main thread spends
// the time of a 300 ms busy loop run in the page. (Chromium's own UI renderer,
// --top-chrome-webui, is busy for a while after each new page, on several
// threads: it is never the page's.)
export async function pageRenderer(chrome, page) {
  const candidates = (await processes(chrome)).filter((p) => p.type === 'renderer').map((p) => p.id)
    .filter((pid) => { try { return !readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--top-chrome-webui'); } catch { return false; } });
  const before = candidates.map(mainThreadCpu);
  await page.evaluate(() => { const t = performance.now(); while (performance.now() - t < 300); });
  const spent = candidates.map((pid, i) => mainThreadCpu(pid) - before[i]);
  return candidates[spent.indexOf(Math.max(...spent))];
}

// Chromium's own metrics of a page: main-thread task time so far (ms).
export async function metricsSession(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  return cdp;
}
export async function taskMs(cdp) {
  const { metrics } = await cdp.send('Performance.getMetrics');
  return 1000 * metrics.find((m) => m.name === 'TaskDuration').value;
}

// The viewports of the roll and frame figures: Playwright's context options.
export const VIEWPORTS = [
  { name: '1004 x 701', viewport: { width: 1004, height: 701 }, deviceScaleFactor: 1 },
  { name: '1920 x 1017', viewport: { width: 1920, height: 1017 }, deviceScaleFactor: 1 },
  { name: '390 x 844 at 3x, mobile, touch', viewport: { width: 390, height: 844 }, deviceScaleFactor: 3,
    isMobile: true, hasTouch: true },
];

// The benchmark page of the oracle in a fresh context, ready: its texts
// recorded, its renderer and Chromium's metrics at hand. With a CPU
// throttling rate, the rate is set before the page loads.
export async function openBenchPage(chrome, server, { viewport, deviceScaleFactor, isMobile, hasTouch }, rate = 1) {
  const context = await chrome.browser.newContext({ viewport, deviceScaleFactor, isMobile, hasTouch });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
  const metrics = await metricsSession(page);
  if (rate !== 1) await metrics.send('Emulation.setCPUThrottlingRate', { rate });
  await page.goto(server.url + 'test/bench-frame.html');
  await waitUntil(page, () => window.benchReady === true, null, { timeout: 30000, what: 'the benchmark page' });
  const pid = await pageRenderer(chrome, page);
  return {
    context, page, metrics, pid, problems,
    texts: await page.evaluate(() => window.benchTexts),
    close: () => context.close(),
  };
}

// A browser of its own for one page, loaded once: its first frame, and its
// renderer's peak and private memory a second later.
export async function loadOnce(server, path, { viewport = { width: 1004, height: 701 }, rate = 1 } = {}) {
  const chrome = await launchChromium();
  const context = await chrome.browser.newContext({ viewport });
  const page = await context.newPage();
  if (rate !== 1) {
    const cdp = await context.newCDPSession(page);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate });
  }
  await page.goto(server.url + path);
  await waitForFirstFrame(page);
  const firstFrame = await page.evaluate(() => performance.getEntriesByName('oracle-first-frame', 'mark')[0].startTime);
  await sleep(1000);
  const renderers = (await processes(chrome)).filter((p) => p.type === 'renderer').map((p) => p.id);
  const memory = renderers.map((pid) => ({ pid, hwm: statusKb(pid, 'VmHWM'), priv: privateKb(pid) }));
  const pid = await pageRenderer(chrome, page);
  const mine = memory.find((m) => m.pid === pid);
  return {
    chrome, context, page, firstFrame, pid, hwm: mine.hwm, priv: mine.priv, gpu: await gpuPid(chrome),
    close: async () => { await context.close(); await closeChromium(chrome); },
  };
}
