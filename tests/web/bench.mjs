// Benchmarks of the web build in headless Chromium, each beside its floor
// measured in the same run. Prints Markdown tables; asserts nothing and is no
// part of the tests (scripts/bench-web.sh runs it).
//
// BENCH_ONLY=rolls,frames,loads,throttled,breakdown,idle,peer,bytes runs
// only the sections named; BENCH_THROTTLED_LOADS=0 leaves out the throttled loads.
import { readFileSync } from 'node:fs';
import { relative } from 'node:path';
import { gzipSync } from 'node:zlib';
import { execFileSync } from 'node:child_process';
import { loadavg } from 'node:os';
import {
  launchChromium, closeChromium, startServer, listFiles, SITE, CHROMIUM_FLAGS, chromiumPath,
} from './harness.mjs';
import {
  benchSite, writeMinimalTexts, openBenchPage, loadOnce, VIEWPORTS, cpu, cpuSince, gpuPid, taskMs,
  metricsSession, mainThreadCpu, median, spread, f0, f1, f2, mib, sleep,
} from './bench-lib.mjs';
import { traced, readRoll, mainBetweenMarks, CATEGORIES } from './bench-trace.mjs';
import { breakdown, BREAKDOWN_CATEGORIES } from './bench-breakdown.mjs';
import { peerSite, peerVersion, serveStatic, fetchedBytes, measurePage, PEER, ORACLE } from './bench-peer.mjs';

const ROLLS = Number(process.env.BENCH_ROLLS || 10);
const FRAMES = Number(process.env.BENCH_FRAMES || 100);
const STARTS = Number(process.env.BENCH_STARTS || 9);
const THROTTLED_ROLLS = Number(process.env.BENCH_THROTTLED_ROLLS || 10);
const PEER_LOADS = Number(process.env.BENCH_PEER_LOADS || 5);
const IDLE_MS = 10000;
const RATES = [4, 6];
const only = new Set((process.env.BENCH_ONLY || 'rolls,frames,loads,throttled,breakdown,idle,peer,bytes').split(','));

const say = (...lines) => { for (const l of lines) console.log(l); };
const table = (head, rows) => {
  say(`| ${head.join(' | ')} |`, `|${head.map(() => '---').join('|')}|`);
  for (const r of rows) say(`| ${r.join(' | ')} |`);
  say('');
};
const roll = (page, kind) => page.evaluate((k) => window.benchRoll(k), kind);
const load = () => loadavg().map(f2).join(' ');

// ---- 1 and 2: rolls and frames, at each viewport, in one page each --------

// One roll of `kind` in the page, traced on its own: Chromium's main-thread
// tasks and frames from the trace, the kernel's count of the main thread's
// and all the renderer's threads' time on a CPU, the GPU process's, and
// Chromium's TaskDuration.
async function measuredRoll(chrome, p, gpu, kind) {
  let out;
  const { events } = await traced(chrome.browser, CATEGORIES, async () => {
    const t0 = await taskMs(p.metrics), m0 = mainThreadCpu(p.pid), c0 = cpu(p.pid), g0 = cpu(gpu);
    const wall = await roll(p.page, kind);
    out = {
      wall, taskDuration: await taskMs(p.metrics) - t0, kernelMain: mainThreadCpu(p.pid) - m0,
      renderer: cpuSince(p.pid, c0).onCpu, gpu: cpuSince(gpu, g0).onCpu,
    };
    await sleep(200);  // the last frame's presentation, into the trace
  });
  if (kind === 'none') {
    const m = mainBetweenMarks(events, kind);
    return { ...out, main: m.mainMs, mainCpu: m.mainCpuMs };
  }
  const r = readRoll(events, kind);
  return { ...out, ...r, main: r.mainMs, mainCpu: r.mainCpuMs };
}

async function rollsAndFrames(server) {
  const out = [];
  const chrome = await launchChromium();
  try {
    for (const vp of VIEWPORTS) {
      const p = await openBenchPage(chrome, server, vp);
      // Asked for once a page is up: Chromium starts its GPU process when it needs one.
      const gpu = await gpuPid(chrome);
      const r = { vp, texts: p.texts.texts.length, frames: {}, oracle: [], floor: [], none: [],
        untraced: { oracle: [], floor: [] } };
      if (only.has('frames')) r.frames.waiting = await p.page.evaluate((n) => window.benchFrames(n), FRAMES);
      if (only.has('rolls')) {
        // One of each first, not counted: the first roll compiles and lays out what later ones reuse.
        for (const kind of ['oracle', 'floor']) await roll(p.page, kind);
        for (let i = 0; i < ROLLS; i++) {
          for (const kind of i % 3 === 0 ? ['oracle', 'floor', 'none'] : ['oracle', 'floor']) {
            r[kind].push(await measuredRoll(chrome, p, gpu, kind));
          }
          // Now and then one untraced, for what tracing itself costs the main thread.
          if (i % 3 === 1) {
            for (const kind of ['oracle', 'floor']) {
              const m0 = mainThreadCpu(p.pid);
              await roll(p.page, kind);
              r.untraced[kind].push(mainThreadCpu(p.pid) - m0);
            }
          }
        }
      }
      if (only.has('frames')) {
        if (!only.has('rolls')) await roll(p.page, 'oracle');
        r.frames.result = await p.page.evaluate((n) => window.benchFrames(n), FRAMES);
      }
      r.problems = p.problems;
      r.canvas = await p.page.evaluate(() => { const c = document.getElementById('frame'); return `${c.width} x ${c.height}`; });
      await p.close();
      out.push(r);
    }
  } finally {
    await closeChromium(chrome);
  }
  return out;
}

function printRolls(results) {
  const done = results.filter((r) => r.oracle.length);
  say('## Main-thread time per roll', '');
  say(`Median (min to max) of ${ROLLS} rolls of each kind, alternating in the same page after one of each`,
    'not counted, from the start to the result frame. The oracle\'s roll: from a click on its button until',
    'the frame painted after the button is enabled again. The floor roll, in the same page: a frame, then',
    '28 ticks of a 45 ms interval timer, each painting one fill of the whole canvas and the texts of the',
    'oracle\'s frame at rest (recorded from one paintNow() of that page: 8 panel texts, the guidance on two',
    'lines, 3 label texts on each of 4 faces) straight onto the oracle\'s visible canvas, of the same size',
    'and pixel ratio. Both end one animation frame and one task after the result frame. Main thread:',
    'Chromium\'s own tasks on the renderer\'s main thread ("RunTask" in a trace of that roll alone, with',
    'the categories of DevTools\' performance panel). "Nothing" waits as long as a roll and ends the same',
    'way: the measurement\'s own cost.', '');
  table(['viewport (canvas pixels)', 'texts', 'oracle roll', 'floor roll', 'ratio of medians', 'nothing'],
    done.map((r) => [
      `${r.vp.name} (${r.canvas})`, r.texts,
      spread(r.oracle.map((x) => x.main)), spread(r.floor.map((x) => x.main)),
      f2(median(r.oracle.map((x) => x.main)) / median(r.floor.map((x) => x.main))),
      spread(r.none.map((x) => x.main)),
    ]));
  say('The same tasks counted by their thread time in the trace (the time the main thread ran in them,',
    'less any time it was preempted: steadier when the machine is busy):', '');
  table(['viewport', 'oracle roll', 'floor roll', 'ratio of medians', 'nothing'],
    done.map((r) => [r.vp.name, spread(r.oracle.map((x) => x.mainCpu)), spread(r.floor.map((x) => x.mainCpu)),
      f2(median(r.oracle.map((x) => x.mainCpu)) / median(r.floor.map((x) => x.mainCpu))),
      spread(r.none.map((x) => x.mainCpu))]));
  say('The same rolls, other counts: the kernel\'s time on a CPU of the renderer\'s main thread',
    '(/proc/PID/task/PID/schedstat) and of all its threads, and of all the GPU process\'s threads;',
    'Chromium\'s TaskDuration (Performance.getMetrics) before and after, which misses much of the canvas',
    'work done in a timer task, as the floor\'s is (the trace and the kernel both see it); the wall time',
    'in the page; and the ticks as the throttled figures below count them. Untraced: the kernel\'s count',
    'for the main thread in rolls that were not traced, between the others (what tracing costs).', '');
  const rows = [];
  for (const r of done) {
    for (const kind of ['oracle', 'floor']) {
      const v = r[kind];
      const sum = (k) => v.reduce((n, x) => n + x[k], 0);
      rows.push([r.vp.name, kind === 'oracle' ? 'the oracle' : 'floor roll',
        spread(v.map((x) => x.kernelMain)), spread(r.untraced[kind]), spread(v.map((x) => x.taskDuration)),
        spread(v.map((x) => x.renderer)), spread(v.map((x) => x.gpu)), spread(v.map((x) => x.wall), f0),
        `${sum('presented')} / ${sum('late')} / ${sum('dropped')}`, `${f1(Math.max(...v.map((x) => x.gapMs)))} ms`]);
    }
  }
  table(['viewport', 'roll', 'main thread on a CPU', 'the same, untraced', 'TaskDuration', 'renderer, all threads', 'GPU process', 'wall',
    'ticks presented / late / dropped', 'longest gap'], rows);
  say('The total CPU of a roll: the kernel\'s time on a CPU of all the renderer\'s threads (its main thread,',
    'raster and compositor threads) and of all the GPU process\'s threads, summed roll by roll, beside the',
    'main thread\'s share, each against the floor roll (ratio of medians):', '');
  const total = (x) => x.renderer + x.gpu;
  table(['viewport', 'oracle roll, total', 'floor roll, total', 'total, ratio', 'main thread (trace), ratio'],
    done.map((r) => [r.vp.name, spread(r.oracle.map(total)), spread(r.floor.map(total)),
      f2(median(r.oracle.map(total)) / median(r.floor.map(total))),
      f2(median(r.oracle.map((x) => x.main)) / median(r.floor.map((x) => x.main)))]));
}

function printFrames(results) {
  say('## Frame composition (a diagnostic)', '');
  say(`Median of ${FRAMES} samples, each the mean of a batch of 10 frames, the three kinds interleaved batch by`,
    'batch in the same page: the oracle\'s paintNow(); the floor frame, one fill and the same texts as in the',
    'roll figures straight onto the visible canvas; the same floor composed on an off-screen canvas and',
    'copied in one drawImage (what a back buffer adds). After each frame one pixel is read back through a',
    '1 x 1 canvas, the same for all, so that what the canvas recorded is drawn.', '');
  const rows = [];
  for (const r of results) {
    for (const [state, f] of Object.entries(r.frames)) {
      rows.push([r.vp.name, state, `${f2(f.oracle)} ms`, `${f2(f.floor)} ms`, f2(f.oracle / f.floor), `${f2(f.floorCopy)} ms`]);
    }
  }
  table(['viewport', 'state', 'paintNow()', 'floor: fill + texts', 'ratio', 'floor via a back buffer and a copy'], rows);
}

// ---- 3: load to first frame ------------------------------------------------

const PAGES = [
  ['', 'the oracle'],
  ['test/minimal-texts.html', 'minimal page with the same texts (floor)'],
  ['test/minimal.html', 'minimal page, one fill and one copy, no text'],
];

async function loads(server, rate = 1, pages = PAGES) {
  const r = Object.fromEntries(pages.map(([path]) => [path, { first: [], hwm: [], priv: [] }]));
  // A first load of each, not counted: it reads the browser's files from disk.
  for (const [path] of pages) await (await loadOnce(server, path, { rate })).close();
  for (let i = 0; i < STARTS; i++) {
    for (const [path] of pages) {
      const p = await loadOnce(server, path, { rate });
      r[path].first.push(p.firstFrame);
      r[path].hwm.push(p.hwm);
      r[path].priv.push(p.priv);
      await p.close();
    }
  }
  return r;
}

function printLoads(r) {
  say('## Load to first frame', '');
  say(`Median (min to max) of ${STARTS} loads of each page, in turn, each in a browser of its own started before it,`,
    'at 1004 x 701, after one load of each not counted: from navigation start to the page\'s performance mark',
    '"oracle-first-frame" (the first frame on the visible canvas); peak resident memory (VmHWM) and private',
    'memory (Private_Clean + Private_Dirty of smaps_rollup) of the page\'s renderer one second later. The',
    'minimal page with texts draws the texts recorded from the oracle\'s first frame (21), with the same',
    'fonts and colours, in the same places.', '');
  const floor = median(r['test/minimal-texts.html'].first);
  table(['page', 'load to first frame', 'against the floor', 'renderer peak memory', 'renderer private memory'],
    PAGES.map(([path, name]) => [name, spread(r[path].first), f2(median(r[path].first) / floor),
      mib(median(r[path].hwm)), mib(median(r[path].priv))]));
}

// ---- 4: under CPU throttling -----------------------------------------------

async function throttled(server) {
  const out = [];
  const chrome = await launchChromium();
  try {
    for (const rate of RATES) {
      for (const vp of [VIEWPORTS[0], VIEWPORTS[2]]) {
        const p = await openBenchPage(chrome, server, vp, rate);
        const r = { rate, vp, oracle: [], floor: [] };
        for (const kind of ['oracle', 'floor']) await roll(p.page, kind);
        for (let i = 0; i < THROTTLED_ROLLS; i++) {
          for (const kind of ['oracle', 'floor']) {
            const { events } = await traced(chrome.browser, CATEGORIES, async () => {
              await roll(p.page, kind);
              await sleep(200);  // the last frame's presentation, into the trace
            });
            r[kind].push(readRoll(events, kind));
          }
        }
        r.problems = p.problems;
        await p.close();
        out.push(r);
      }
    }
  } finally {
    await closeChromium(chrome);
  }
  return out;
}

function printThrottled(results, loadsByRate) {
  say('## Under CPU throttling', '');
  say('Chromium\'s own CPU throttling (Emulation.setCPUThrottlingRate, which slows the page\'s main thread),',
    `set before the page loads. ${THROTTLED_ROLLS} rolls of each kind, alternating, each traced on its own (the`,
    'categories of DevTools\' performance panel), after one of each not counted. A tick is the',
    'firing of the roll\'s 45 ms timer. Chromium reports each frame it draws ("PipelineReporter"), with the',
    'moment it was presented; each main-thread frame commits with the same frame number. A frame shows the',
    'latest tick that ran before its main-thread task began, so a tick is "presented" when the first',
    'presented frame whose task began after the tick reached the screen before the next tick started (for',
    'the last, within 45 ms), "late" when that frame reached the screen after it, and "dropped" when a later',
    'tick ran before that frame\'s task began (the tick was never on screen). Longest gap: between',
    'consecutive presented frames of a roll, from its first frame to its result frame; the largest over',
    'the rolls, and the median of each roll\'s largest. Busy share: main-thread task time in the trace',
    'from the start to the result frame on screen, over that time (median, min to max). The kernel\'s count',
    'is no use here: while throttling, Chromium keeps the main thread on a CPU even when it is idle.', '');
  const rows = [];
  for (const r of results) {
    for (const kind of ['oracle', 'floor']) {
      const v = r[kind];
      const sum = (k) => v.reduce((s, x) => s + x[k], 0);
      rows.push([`${r.rate}x`, r.vp.name, kind === 'oracle' ? 'the oracle' : 'floor roll',
        `${sum('presented')} of ${sum('ticks')}`, sum('late'), sum('dropped'),
        `${f1(Math.max(...v.map((x) => x.gapMs)))} ms (median ${f1(median(v.map((x) => x.gapMs)))})`,
        `${f0(100 * median(v.map((x) => x.busyShare)))} % (${f0(100 * Math.min(...v.map((x) => x.busyShare)))} to ${f0(100 * Math.max(...v.map((x) => x.busyShare)))})`,
        spread(v.map((x) => x.wallMs), f0)]);
    }
  }
  table(['CPU', 'viewport', 'roll', 'ticks presented', 'late', 'dropped', 'longest gap between presented frames',
    'main-thread busy', 'start to result on screen'], rows);
  if (loadsByRate) {
    say(`Load to first frame under the same throttling, at 1004 x 701: median (min to max) of ${STARTS} loads each, as above.`, '');
    const rows2 = [];
    for (const [rate, r] of loadsByRate) {
      const floor = median(r['test/minimal-texts.html'].first);
      for (const [path, name] of PAGES.slice(0, 2)) {
        rows2.push([`${rate}x`, name, spread(r[path].first), f2(median(r[path].first) / floor)]);
      }
    }
    table(['CPU', 'page', 'load to first frame', 'against the floor'], rows2);
  }
}

// ---- Where a roll's main-thread time goes ----------------------------------

async function whereTimeGoes(server) {
  const out = [];
  const chrome = await launchChromium();
  try {
    for (const vp of VIEWPORTS) {
      const p = await openBenchPage(chrome, server, vp);
      for (const kind of ['oracle', 'floor']) await roll(p.page, kind);
      const sums = { oracle: [], floor: [] };
      for (let i = 0; i < 3; i++) {
        for (const kind of ['oracle', 'floor']) {
          const { events } = await traced(chrome.browser, BREAKDOWN_CATEGORIES, async () => {
            await roll(p.page, kind);
            await sleep(200);
          });
          sums[kind].push(breakdown(events, kind));
        }
      }
      await p.close();
      out.push({ vp, sums });
    }
  } finally {
    await closeChromium(chrome);
  }
  return out;
}

function printBreakdown(results) {
  say('## Where a roll\'s main-thread time goes', '');
  say('Median of 3 traced rolls of each kind (the same rolls as above, traced with V8\'s and Blink\'s',
    'categories, so every figure carries tracing\'s own cost): the main thread\'s tasks from the start of',
    'the roll to its end, split by the innermost traced event each microsecond falls in.', '');
  for (const { vp, sums } of results) {
    const keys = [...new Set([...sums.oracle, ...sums.floor].flatMap((s) => Object.keys(s)))]
      .sort((a, b) => median(sums.oracle.map((s) => s[b] ?? 0)) - median(sums.oracle.map((s) => s[a] ?? 0)));
    say(`${vp.name}:`, '');
    table(['where', 'oracle roll', 'floor roll', 'beyond the floor'], keys.map((k) => {
      const o = median(sums.oracle.map((s) => s[k] ?? 0)), fl = median(sums.floor.map((s) => s[k] ?? 0));
      return [k, `${f1(o)} ms`, `${f1(fl)} ms`, `${f1(o - fl)} ms`];
    }));
  }
}

// ---- Idle ------------------------------------------------------------------

async function idle(server) {
  const out = {};
  for (const [path, name] of [['test/minimal-texts.html', 'minimal'], ['', 'oracle']]) {
    const p = await loadOnce(server, path);
    const m = await metricsSession(p.page);
    const t0 = await taskMs(m), c0 = cpu(p.pid), g0 = cpu(p.gpu);
    await sleep(IDLE_MS);
    out[name] = { renderer: cpuSince(p.pid, c0).onCpu, gpu: cpuSince(p.gpu, g0).onCpu, main: await taskMs(m) - t0 };
    if (name === 'oracle') {
      await ORACLE.roll(p.page);
      await sleep(500);
      const t1 = await taskMs(m), c1 = cpu(p.pid), g1 = cpu(p.gpu);
      await sleep(IDLE_MS);
      out.result = { renderer: cpuSince(p.pid, c1).onCpu, gpu: cpuSince(p.gpu, g1).onCpu, main: await taskMs(m) - t1 };
    }
    await p.close();
  }
  return out;
}

function printIdle(r) {
  say('## Idle', '');
  say(`${IDLE_MS / 1000} s with nothing to do, each page in a browser of its own: main-thread task time (TaskDuration), time on a CPU`,
    'of the renderer\'s threads and of the GPU process\'s threads.', '');
  const row = (name, x) => [name, `${f1(x.main)} ms`, `${f1(x.renderer)} ms`, `${f1(x.gpu)} ms`];
  table(['page', 'main thread', 'renderer', 'GPU process'], [
    row('the oracle, waiting for the first roll', r.oracle),
    row('the oracle, showing a result', r.result),
    row('minimal page with texts (floor)', r.minimal),
  ]);
}

// ---- 5: the peer -------------------------------------------------------------

async function peer() {
  const dir = peerSite();
  if (!dir) return { missing: true };
  const peerServer = await serveStatic(dir);
  const oracleServer = await startServer(SITE);
  const out = { version: peerVersion(), peer: [], oracle: [], bytes: {} };
  try {
    for (let i = 0; i < PEER_LOADS; i++) {
      for (const [name, server, kind] of [['oracle', oracleServer, ORACLE], ['peer', peerServer, PEER]]) {
        const before = name === 'peer' ? server.paths.length : server.requests.length;
        out[name].push(await measurePage(server, kind, { rolls: 2 }));
        if (i === 0) {
          const paths = name === 'peer' ? server.paths.slice(before)
            : server.requests.slice(before).map((q) => decodeURIComponent(new URL(q.url, 'http://x').pathname));
          out.bytes[name] = fetchedBytes(name === 'peer' ? dir : SITE, paths);
        }
      }
    }
  } catch (e) {
    out.error = String(e?.stack ?? e);
  } finally {
    await peerServer.close();
    await oracleServer.close();
  }
  return out;
}

function printPeer(r) {
  say('## The peer: @3d-dice/dice-box', '');
  if (r.missing) { say('Not installed (build/web/bench-peer): not measured.', ''); return; }
  if (r.error) say(`It failed: ${r.error}`, '');
  if (!r.peer.length || !r.oracle.length) return;
  say(`@3d-dice/dice-box ${r.version}, one d20, its default theme, rendering with WebGL in its worker on an`,
    'OffscreenCanvas (its default), in the same headless Chromium with the same flags, at 1004 x 701,',
    `served from 127.0.0.1 by this benchmark; the oracle beside it measured the same way. ${PEER_LOADS} loads of each,`,
    'in turn, each in a browser of its own, each followed by 2 rolls and 5 s idle. Ready: the oracle\'s',
    'first frame; dice-box\'s init() resolved (engine, physics, theme and die loaded; it shows no die before',
    'the first roll). A roll: the oracle\'s from the click until its button is enabled; dice-box\'s from',
    'roll("1d20") until its onRollComplete, plus 200 ms. CPU: the kernel\'s count of time on a CPU of the',
    'renderer\'s main thread, of all its threads, and of all the GPU process\'s threads. Bytes: every file the page asked for in its first load, each once, compressed with gzip -9.',
    `WebGL here: ${r.peer[0].webgl}.`, '');
  const rows = [];
  const each = (name, f) => f(r[name]);
  const all = (v, k) => v.flatMap((x) => x.rolls.map((y) => y[k]));
  const row = (label, f) => rows.push([label, each('oracle', f), each('peer', f)]);
  row('load to ready', (v) => spread(v.map((x) => x.ready)));
  rows.push(['bytes fetched (raw / gzip -9)',
    `${r.bytes.oracle.raw} / ${r.bytes.oracle.gz} (${f1(r.bytes.oracle.gz / 1024)} KiB), ${r.bytes.oracle.files.length} files`,
    `${r.bytes.peer.raw} / ${r.bytes.peer.gz} (${f1(r.bytes.peer.gz / 1024)} KiB), ${r.bytes.peer.files.length} files`]);
  row('renderer peak memory (VmHWM), ready', (v) => mib(median(v.map((x) => x.hwmReady))));
  row('renderer peak memory, after 2 rolls', (v) => mib(median(v.map((x) => x.hwm))));
  row('GPU process peak memory, after 2 rolls', (v) => mib(median(v.map((x) => x.gpuHwm))));
  row('roll, wall', (v) => spread(all(v, 'wall'), f0));
  row('roll, renderer CPU (all threads)', (v) => spread(all(v, 'renderer')));
  row('roll, main thread on a CPU', (v) => spread(all(v, 'main')));
  row('roll, GPU process CPU', (v) => spread(all(v, 'gpu')));
  row('5 s idle after the rolls: renderer / GPU process CPU', (v) =>
    `${f1(median(v.map((x) => x.idle.renderer)))} ms / ${f1(median(v.map((x) => x.idle.gpu)))} ms`);
  table(['', 'the oracle', `dice-box ${r.version}`], rows);
  say('What the oracle fetched (gzip -9 bytes; "/" and "/index.html" are both asked for, by the page and by its',
    'service worker):', r.bytes.oracle.files.map((f) => `${f.path} ${f.gz}`).join(', ') + '.', '');
  say('What dice-box fetched (gzip -9 bytes):',
    r.bytes.peer.files.map((f) => `${f.path} ${f.gz}`).join(', ') + '.', '');
  const problems = [...r.peer, ...r.oracle].flatMap((x) => x.problems);
  if (problems.length) say(`Page errors: ${problems.join('; ')}`, '');
}

// ---- Bytes -------------------------------------------------------------------

function printSizes() {
  say('## Bytes', '');
  say('Every file of the site (the service worker fetches them all on the first visit), compressed with',
    'gzip -9 (what a server that compresses sends).', '');
  const rows = [];
  let raw = 0, gz = 0;
  for (const file of listFiles(SITE).sort()) {
    const bytes = readFileSync(file);
    const z = gzipSync(bytes, { level: 9 }).length;
    raw += bytes.length;
    gz += z;
    rows.push([relative(SITE, file), bytes.length, z]);
  }
  rows.push(['**whole app**', `**${raw}**`, `**${gz}** (${f1(gz / 1024)} KiB)`]);
  table(['file', 'bytes', 'gzip -9'], rows);
}

// ---- The run -------------------------------------------------------------------

const chromiumVersion = execFileSync(chromiumPath(), ['--version'], { encoding: 'utf8' }).trim();
const cpuModel = /model name\s*:\s*(.*)/.exec(readFileSync('/proc/cpuinfo', 'utf8'))?.[1];
const cores = execFileSync('nproc', { encoding: 'utf8' }).trim();
say('# Web benchmarks', '');
say(`${new Date().toISOString().slice(0, 16).replace('T', ' ')} UTC, ${chromiumVersion}, headless (${CHROMIUM_FLAGS.join(' ')}),`,
  `Node ${process.version}, ${cores} CPUs: ${cpuModel}. Load average at the start: ${load()}.`, '');

const site = benchSite();
const server = await startServer(site.dir);
try {
  if (only.has('rolls') || only.has('frames')) {
    const r = await rollsAndFrames(server);
    // The texts of the oracle's first frame at 1004 x 701, for the minimal page with texts.
    if (only.has('rolls')) printRolls(r);
    if (only.has('frames')) printFrames(r);
    const problems = r.flatMap((x) => x.problems);
    if (problems.length) say(`Page errors: ${problems.join('; ')}`, '');
  }
  if (only.has('loads') || only.has('throttled') || only.has('idle')) {
    const chrome = await launchChromium();
    const p = await openBenchPage(chrome, server, VIEWPORTS[0]);
    writeMinimalTexts(site.dir, p.texts.texts);
    await p.close();
    await closeChromium(chrome);
  }
  if (only.has('loads')) printLoads(await loads(server));
  if (only.has('throttled')) {
    const r = await throttled(server);
    const byRate = [];
    if (process.env.BENCH_THROTTLED_LOADS !== '0') {
      for (const rate of RATES) byRate.push([rate, await loads(server, rate, PAGES.slice(0, 2))]);
    }
    printThrottled(r, byRate.length ? byRate : null);
    const problems = r.flatMap((x) => x.problems);
    if (problems.length) say(`Page errors: ${problems.join('; ')}`, '');
  }
  if (only.has('breakdown')) printBreakdown(await whereTimeGoes(server));
  if (only.has('idle')) printIdle(await idle(server));
} finally {
  await server.close();
  site.remove();
}
if (only.has('peer')) printPeer(await peer());
if (only.has('bytes')) printSizes();
say(`Load average at the end: ${load()}.`);
