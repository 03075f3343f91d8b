// Reading a roll from a Chromium trace: which ticks reached the screen, and
// when. Chromium reports each frame it draws with a "PipelineReporter" event
// whose end is the moment the frame was presented (or that says it was
// dropped); the page's main thread reports its timers ("TimerFire") and each
// main frame's commit ("Commit", with the sequence number of the frame).
//
// A tick is the firing of the roll's 45 ms interval timer. What a frame
// shows is decided when its main-thread task starts: the oracle paints from
// the core's state in that frame's animation callback, the floor has painted
// in its timer, so either way a frame shows the latest tick that ran before
// its task began. So, for tick k, ending at E(k), with the next tick starting
// at T(k + 1) (for the last tick, T(k) + 45 ms):
//   - its frame is the first presented frame whose main-thread task starts
//     after E(k);
//   - dropped: that task starts after T(k + 1), so the frame already shows a
//     later tick and tick k was never on screen;
//   - presented: the frame was presented before T(k + 1);
//   - late: presented, at or after T(k + 1).
export const CATEGORIES = [
  'devtools.timeline',
  'disabled-by-default-devtools.timeline',
  'disabled-by-default-devtools.timeline.frame',
  'blink.user_timing',
];

const TICK_MS = 45;

// Runs fn with Chromium tracing the given categories; gives fn's result and
// the trace's events.
export async function traced(browser, categories, fn) {
  await browser.startTracing(undefined, { categories });
  let result, buffer;
  try {
    result = await fn();
  } finally {
    buffer = await browser.stopTracing();
  }
  const parsed = JSON.parse(buffer.toString('utf8'));
  return { result, events: Array.isArray(parsed) ? parsed : parsed.traceEvents };
}

// Merged [start, end) intervals of a list of { ts, dur } (µs).
function merged(spans) {
  const out = [];
  for (const { ts, dur } of [...spans].sort((a, b) => a.ts - b.ts)) {
    const last = out[out.length - 1];
    if (last && ts <= last[1]) last[1] = Math.max(last[1], ts + dur);
    else out.push([ts, ts + dur]);
  }
  return out;
}
const overlap = (intervals, from, to) =>
  intervals.reduce((sum, [a, b]) => sum + Math.max(0, Math.min(b, to) - Math.max(a, from)), 0);

// CPU time (ms) of the outermost tasks that start in [from, to): the trace's
// thread time, which leaves out the time the thread was not running.
function taskCpu(tasks, from, to) {
  const outer = [...tasks].sort((a, b) => a.ts - b.ts || b.dur - a.dur);
  let sum = 0, end = -Infinity;
  for (const t of outer) {
    if (t.ts < end) continue;
    end = t.ts + t.dur;
    if (t.ts >= from && t.ts < to) sum += t.tdur ?? t.dur;
  }
  return sum / 1000;
}

// One roll's ticks and frames from its trace; times in ms from the roll's start.
export function readRoll(events, kind) {
  const install = events.filter((e) => e.name === 'TimerInstall' && e.args?.data?.timeout === TICK_MS &&
    e.args.data.singleShot === false);
  if (install.length !== 1) throw new Error(`${install.length} timers of ${TICK_MS} ms in the trace of one roll`);
  const { pid, tid } = install[0];
  const { timerId } = install[0].args.data;
  const startMark = events.find((e) => e.name === `bench-${kind}-start` && e.pid === pid);
  const endMark = events.find((e) => e.name === `bench-${kind}-end` && e.pid === pid);
  const t0 = startMark ? startMark.ts : install[0].ts;
  const onMain = (e) => e.pid === pid && e.tid === tid;

  const ticks = events.filter((e) => e.name === 'TimerFire' && onMain(e) && e.args?.data?.timerId === timerId)
    .sort((a, b) => a.ts - b.ts);
  const tasks = events.filter((e) => e.name === 'RunTask' && e.ph === 'X' && onMain(e));
  const taskOf = (ts) => tasks.find((t) => t.ts <= ts && ts <= t.ts + t.dur);

  // Each presented frame's end, by sequence number, from the reporters of the
  // page's renderer. Their ids are reused: an end closes the latest open begin.
  const open = new Map();
  const presentedAt = new Map();
  const reports = events.filter((e) => e.name === 'PipelineReporter' && e.pid === pid).sort((a, b) => a.ts - b.ts);
  for (const e of reports) {
    const key = `${e.tid}:${e.id2?.local ?? e.id}`;
    if (!open.has(key)) open.set(key, []);
    if (e.ph === 'b') {
      open.get(key).push({ seq: e.args?.frame_reporter?.frame_sequence, state: e.args?.frame_reporter?.state });
    } else if (e.ph === 'e') {
      const r = open.get(key).pop();
      if (r?.state === 'STATE_PRESENTED_ALL') presentedAt.set(r.seq, Math.min(e.ts, presentedAt.get(r.seq) ?? Infinity));
    }
  }
  const frames = events.filter((e) => e.name === 'Commit' && onMain(e) && e.args?.frameSeqId !== undefined)
    .map((c) => ({ start: taskOf(c.ts)?.ts ?? c.ts, seq: c.args.frameSeqId, presented: presentedAt.get(c.args.frameSeqId) }))
    .filter((f) => f.presented !== undefined)
    .sort((a, b) => a.start - b.start);

  const outcome = [];
  for (let k = 0; k < ticks.length; k++) {
    const end = ticks[k].ts + ticks[k].dur;
    const next = k + 1 < ticks.length ? ticks[k + 1].ts : ticks[k].ts + TICK_MS * 1000;
    const f = frames.find((fr) => fr.start >= end);
    if (!f || (k + 1 < ticks.length && f.start >= next)) outcome.push({ state: 'dropped' });
    else outcome.push({ state: f.presented < next ? 'presented' : 'late', at: f.presented, seq: f.seq });
  }
  // The roll's first frame: the first presented frame whose task starts after the start.
  const first = frames.find((f) => f.start >= t0);
  const shown = [...new Set([first?.presented, ...outcome.map((o) => o.at)].filter((x) => x !== undefined))]
    .sort((a, b) => a - b);
  let gap = 0;
  for (let i = 1; i < shown.length; i++) gap = Math.max(gap, shown[i] - shown[i - 1]);
  const last = outcome[outcome.length - 1]?.at;
  const wallEnd = last ?? shown[shown.length - 1] ?? t0;
  const busySpans = merged(tasks);
  const busy = overlap(busySpans, t0, wallEnd);
  return {
    ticks: ticks.length,
    presented: outcome.filter((o) => o.state === 'presented').length,
    late: outcome.filter((o) => o.state === 'late').length,
    dropped: outcome.filter((o) => o.state === 'dropped').length,
    gapMs: gap / 1000,
    // From the start to the result frame on screen.
    wallMs: (wallEnd - t0) / 1000,
    busyMs: busy / 1000,
    busyShare: wallEnd > t0 ? busy / (wallEnd - t0) : 0,
    // Main-thread task time between the page's start and end marks.
    mainMs: endMark ? overlap(busySpans, t0, endMark.ts) / 1000 : undefined,
    mainCpuMs: endMark ? taskCpu(tasks, t0, endMark.ts) : undefined,
  };
}

// Main-thread task time (ms) between the page's marks bench-KIND-start and
// bench-KIND-end, on the thread that set them.
export function mainBetweenMarks(events, kind) {
  const start = events.find((e) => e.name === `bench-${kind}-start`);
  const end = events.find((e) => e.name === `bench-${kind}-end`);
  if (!start || !end) throw new Error(`no marks of ${kind} in the trace`);
  const tasks = events.filter((e) => e.name === 'RunTask' && e.ph === 'X' && e.pid === start.pid && e.tid === start.tid);
  return { mainMs: overlap(merged(tasks), start.ts, end.ts) / 1000, mainCpuMs: taskCpu(tasks, start.ts, end.ts) };
}
