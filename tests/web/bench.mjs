// Benchmarks of the web build in headless Chromium, each beside its floor
// measured in the same run. Prints Markdown tables; asserts nothing and is no
// part of the tests (scripts/bench-web.sh runs it).
import { readFileSync, writeFileSync, readdirSync } from 'node:fs';
import { join, relative } from 'node:path';
import { gzipSync } from 'node:zlib';
import { execFileSync } from 'node:child_process';
import {
  launchChromium, closeChromium, startServer, siteWithFixtures, waitForFirstFrame, listFiles, SITE, CHROMIUM_FLAGS,
  waitUntil,
} from './harness.mjs';

const FRAMES = 150;
const STARTS = 9;
const IDLE_MS = 10000;
const CLK_TCK = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));
const median = (v) => { const s = [...v].sort((a, b) => a - b); const m = s.length >> 1; return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2; };
const f1 = (x) => x.toFixed(1), f2 = (x) => x.toFixed(2);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The oracle's page as a fixture under test/: the same index.html, told not
// to start by itself, its links pointed one folder up (its policy allows no
// <base>), with the frame benchmark's module beside it.
function benchSite() {
  const site = siteWithFixtures();
  const html = readFileSync(join(SITE, 'index.html'), 'utf8')
    .replace(/<html([^>]*)>/i, '<html$1 data-no-autostart>')
    .replace(/ (href|src)="(?![a-z]+:|\/|#)/g, ' $1="../')
    .replace(/<\/body>/i, '<script type="module" src="bench-frame.js"></script></body>');
  writeFileSync(join(site.dir, 'test', 'bench-frame.html'), html);
  return site;
}

// Renderer processes of a browser, by pid.
async function renderers(chrome) {
  const cdp = await chrome.browser.newBrowserCDPSession();
  const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
  await cdp.detach();
  return processInfo;
}

const statusKb = (pid, field) => Number(new RegExp(`^${field}:\\s+(\\d+)`, 'm').exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1]);

// User + system CPU time (ms, in kernel ticks) and time on a CPU of all threads (ms).
function cpu(pid) {
  const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').replace(/^.*\) /, '').split(' ');
  const ticks = Number(fields[11]) + Number(fields[12]);
  let onCpuNs = 0;
  for (const t of listTasks(pid)) {
    try { onCpuNs += Number(readFileSync(`/proc/${pid}/task/${t}/schedstat`, 'utf8').split(' ')[0]); } catch { /* ended */ }
  }
  return { ms: ticks * 1000 / CLK_TCK, onCpu: onCpuNs / 1e6 };
}
function listTasks(pid) {
  try { return readdirSync(`/proc/${pid}/task`); } catch { return []; }
}
const cpuSince = (pid, c0) => { const c = cpu(pid); return { ms: c.ms - c0.ms, onCpu: c.onCpu - c0.onCpu }; };

// Main-thread task time of a page so far (ms), from Chromium's own metrics.
async function taskMs(cdp) {
  const { metrics } = await cdp.send('Performance.getMetrics');
  return 1000 * metrics.find((m) => m.name === 'TaskDuration').value;
}
async function metricsOf(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  return cdp;
}

// Private memory of a process now: what it does not share with others (kB).
function privateKb(pid) {
  const text = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
  const kb = (f) => Number(new RegExp(`^${f}:\\s+(\\d+)`, 'm').exec(text)?.[1] ?? 0);
  return kb('Private_Clean') + kb('Private_Dirty');
}

// The renderer process that runs the page: the one that spends the CPU time
// of a 300 ms busy loop run in the page.
async function pageRenderer(chrome, page) {
  const candidates = (await renderers(chrome)).filter((p) => p.type === 'renderer').map((p) => p.id);
  const before = candidates.map((pid) => cpu(pid).onCpu);
  await page.evaluate(() => { const t = performance.now(); while (performance.now() - t < 300); });
  const spent = candidates.map((pid, i) => cpu(pid).onCpu - before[i]);
  return candidates[spent.indexOf(Math.max(...spent))];
}

// A browser of its own for one page, loaded once: its first frame, and its
// renderer's peak and private memory a second later.
async function onePage(server, path, viewport = { width: 1004, height: 701 }) {
  const chrome = await launchChromium();
  const context = await chrome.browser.newContext({ viewport });
  const page = await context.newPage();
  await page.goto(server.url + path);
  await waitForFirstFrame(page);
  const firstFrame = await page.evaluate(() => performance.getEntriesByName('oracle-first-frame', 'mark')[0].startTime);
  await sleep(1000);
  const hwm = [], priv = [];
  const list = (await renderers(chrome)).filter((p) => p.type === 'renderer').map((p) => p.id);
  for (const pid of list) { hwm.push(statusKb(pid, 'VmHWM')); priv.push(privateKb(pid)); }
  const pid = await pageRenderer(chrome, page);
  const i = list.indexOf(pid);
  const gpu = (await renderers(chrome)).find((p) => p.type === 'GPU')?.id;
  return {
    chrome, context, page, firstFrame, pid, hwm: hwm[i], priv: priv[i], gpu,
    close: async () => { await context.close(); await closeChromium(chrome); },
  };
}

async function frames(server) {
  const rows = [];
  const chrome = await launchChromium();
  try {
    for (const [w, h] of [[1004, 701], [1920, 1017]]) {
      const context = await chrome.browser.newContext({ viewport: { width: w, height: h } });
      const page = await context.newPage();
      await page.goto(server.url + 'test/bench-frame.html');
      await waitUntil(page, () => window.benchReady === true, null, { timeout: 15000 });
      for (const state of ['waiting', 'result']) {
        if (state === 'result') {
          await page.locator('#roll').click();
          await waitUntil(page, () => document.getElementById('history').value.includes('|'), null, { timeout: 10000 });
          await waitUntil(page, () => !document.getElementById('roll').disabled);
        }
        const r = await page.evaluate((n) => window.benchFrames(n), FRAMES);
        rows.push(`| ${w} x ${h} | ${state} | ${f2(r.oracle)} ms | ${f2(r.floor)} ms | ${f2(r.oracle / r.floor)} |`);
      }
      await context.close();
    }
  } finally {
    await closeChromium(chrome);
  }
  return rows;
}

async function startsAndMemory(server) {
  const r = { oracle: [], minimal: [], oracleHwm: [], minimalHwm: [], oraclePriv: [], minimalPriv: [] };
  // A first load of each, not counted: it reads the browser's files from disk.
  for (const path of ['test/minimal.html', '']) await (await onePage(server, path)).close();
  for (let i = 0; i < STARTS; i++) {
    for (const [path, name] of [['test/minimal.html', 'minimal'], ['', 'oracle']]) {
      const p = await onePage(server, path);
      r[name].push(p.firstFrame);
      r[`${name}Hwm`].push(p.hwm);
      r[`${name}Priv`].push(p.priv);
      await p.close();
    }
  }
  return r;
}

async function cpuUse(server) {
  const out = {};
  const m = await onePage(server, 'test/minimal.html');
  const mm = await metricsOf(m.page);
  let t0 = await taskMs(mm);
  let c0 = cpu(m.pid);
  await sleep(IDLE_MS);
  out.minimalIdle = cpuSince(m.pid, c0);
  out.minimalIdle.task = await taskMs(mm) - t0;
  await m.close();

  const p = await onePage(server, '');
  const pid = p.pid;
  const pm = await metricsOf(p.page);
  t0 = await taskMs(pm);
  c0 = cpu(pid);
  let g0 = p.gpu ? cpu(p.gpu) : null;
  await sleep(IDLE_MS);
  out.waitingIdle = cpuSince(pid, c0);
  out.waitingIdle.task = await taskMs(pm) - t0;
  out.waitingIdleGpu = g0 ? cpuSince(p.gpu, g0) : null;
  t0 = await taskMs(pm);
  c0 = cpu(pid);
  g0 = p.gpu ? cpu(p.gpu) : null;
  // One roll, watched from inside the page without polling.
  out.rollWall = await p.page.evaluate(() => new Promise((done) => {
    const roll = document.getElementById('roll');
    const t0 = performance.now();
    new MutationObserver((_, observer) => {
      if (!roll.disabled) { observer.disconnect(); done(Math.round(performance.now() - t0)); }
    }).observe(roll, { attributes: true, attributeFilter: ['disabled'] });
    roll.click();
  }));
  await sleep(200);
  out.roll = cpuSince(pid, c0);
  out.roll.task = await taskMs(pm) - t0;
  out.rollGpu = g0 ? cpuSince(p.gpu, g0) : null;
  t0 = await taskMs(pm);
  c0 = cpu(pid);
  await sleep(IDLE_MS);
  out.resultIdle = cpuSince(pid, c0);
  out.resultIdle.task = await taskMs(pm) - t0;
  out.hwmAfterRoll = statusKb(pid, 'VmHWM');
  await p.close();
  return out;
}

// Each file of the site, and whether the worker precaches it. The install
// icons are left to the browser, which fetches them when it installs the app
// (and the one it checks on a first visit: web.install counts that visit).
function sizes() {
  const precached = new Set([...readFileSync(join(SITE, 'sw.js'), 'utf8').matchAll(/^ {2}'([^']+)',$/gm)]
    .map((m) => (m[1] === './' ? 'index.html' : m[1])));
  precached.add('sw.js');
  const rows = [];
  const total = { page: [0, 0], all: [0, 0] };
  for (const file of listFiles(SITE).sort()) {
    const bytes = readFileSync(file);
    const z = gzipSync(bytes, { level: 9 }).length;
    const name = relative(SITE, file);
    const first = precached.has(name);
    for (const t of first ? [total.page, total.all] : [total.all]) {
      t[0] += bytes.length;
      t[1] += z;
    }
    rows.push(`| ${name} | ${first ? 'yes' : 'no'} | ${bytes.length} | ${z} |`);
  }
  const line = (what, [raw, gz]) => `| **${what}** | | **${raw}** | **${gz}** (${f1(gz / 1024)} KiB) |`;
  rows.push(line('precached, and the worker', total.page), line('whole site', total.all));
  return rows;
}

const chromiumVersion = execFileSync('/usr/lib/chromium/chromium', ['--version'], { encoding: 'utf8' }).trim();
const cpuModel = /model name\s*:\s*(.*)/.exec(readFileSync('/proc/cpuinfo', 'utf8'))?.[1];
const cores = execFileSync('nproc', { encoding: 'utf8' }).trim();
console.log('# Web benchmarks\n');
console.log(`${new Date().toISOString().slice(0, 16).replace('T', ' ')} UTC, ${chromiumVersion}, headless (${CHROMIUM_FLAGS.join(' ')}), Node ${process.version}, ${cores} CPUs: ${cpuModel}`);
console.log();

const site = benchSite();
const server = await startServer(site.dir);
try {
  console.log('## Frame composition\n');
  console.log(`Median of ${FRAMES} samples, each the mean of a batch of 10 frames, interleaved with as many`);
  console.log('batches of floor frames of the same size (one fillRect on an off-screen canvas, one drawImage copy');
  console.log('to a visible canvas); each frame then reads one pixel back through a 1 x 1 canvas, the same for');
  console.log('both, so that what the canvas recorded is drawn. Device pixel ratio 1.\n');
  console.log('| viewport | state | paintNow() | floor | ratio |');
  console.log('|---|---|---|---|---|');
  for (const row of await frames(server)) console.log(row);
  console.log();

  const s = await startsAndMemory(server);
  const mib = (kb) => `${f1(kb / 1024)} MiB`;
  console.log('## Start-up and memory\n');
  console.log(`Median of ${STARTS} loads each, alternating, each in a browser of its own started before it, at 1004 x 701:`);
  console.log('from navigation start to the page\'s performance mark "oracle-first-frame" (the first frame copied');
  console.log('to the visible canvas); peak resident memory (VmHWM) of the page\'s renderer process one second later.');
  console.log('Floor: test/minimal.html, one canvas, one fillRect off-screen, one copy, the same mark.\n');
  console.log('| page | load to first frame | renderer peak memory (VmHWM) | renderer private memory |');
  console.log('|---|---|---|---|');
  console.log(`| the oracle | ${f1(median(s.oracle))} ms | ${mib(median(s.oracleHwm))} | ${mib(median(s.oraclePriv))} |`);
  console.log(`| minimal canvas page (floor) | ${f1(median(s.minimal))} ms | ${mib(median(s.minimalHwm))} | ${mib(median(s.minimalPriv))} |`);
  console.log(`| ratio | ${f2(median(s.oracle) / median(s.minimal))} | ${f2(median(s.oracleHwm) / median(s.minimalHwm))} | ${f2(median(s.oraclePriv) / median(s.minimalPriv))} |`);
  console.log();
  console.log(`Each load (ms): oracle ${s.oracle.map(f1).join(' ')}; minimal ${s.minimal.map(f1).join(' ')}.`);
  console.log('The page\'s renderer is the one that spends the CPU time of a 300 ms busy loop run in the page;');
  console.log('private memory is Private_Clean + Private_Dirty of /proc/PID/smaps_rollup at the same moment.');
  console.log();

  const c = await cpuUse(server);
  const cell = (x) => `${f1(x.ms)} ms | ${f1(x.onCpu)} ms | ${x.task === undefined ? '' : `${f1(x.task)} ms`}`;
  console.log('## CPU time\n');
  console.log(`The page's renderer process: user + system from /proc/PID/stat (ticks of ${1000 / CLK_TCK} ms) and time on a`);
  console.log('CPU of all its threads from the scheduler (/proc/PID/task/*/schedstat); main-thread task time from');
  console.log('Chromium\'s own metrics (Performance.getMetrics, TaskDuration).\n');
  console.log('| interval | user + system | on a CPU | main-thread tasks |');
  console.log('|---|---|---|---|');
  console.log(`| one whole roll (wall ${c.rollWall} ms, from the click to the enabled button) | ${cell(c.roll)} |`);
  if (c.rollGpu) console.log(`| the same roll, Chromium's GPU process (compositing) | ${cell(c.rollGpu)} |`);
  console.log(`| ${IDLE_MS / 1000} s idle, waiting for the first roll | ${cell(c.waitingIdle)} |`);
  if (c.waitingIdleGpu) console.log(`| the same ${IDLE_MS / 1000} s, GPU process | ${cell(c.waitingIdleGpu)} |`);
  console.log(`| ${IDLE_MS / 1000} s idle, showing the result | ${cell(c.resultIdle)} |`);
  console.log(`| ${IDLE_MS / 1000} s idle, minimal canvas page (floor) | ${cell(c.minimalIdle)} |`);
  console.log();
  console.log(`Peak memory of the oracle's renderer after one roll: ${mib(c.hwmAfterRoll)}.`);
  console.log();
} finally {
  await server.close();
  site.remove();
}

console.log('## Bytes transferred\n');
console.log('Every file of the site, compressed with gzip -9 (what a server that compresses sends), and whether');
console.log('the service worker precaches it; the install icons are fetched by the browser.\n');
console.log('| file | precached | bytes | gzip -9 |');
console.log('|---|---|---|---|');
for (const row of sizes()) console.log(row);
