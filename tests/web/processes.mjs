// The processes a browser test starts, and only those, ended by their ids on
// every way out: at its end, on SIGHUP, SIGINT or SIGTERM, and at the deadline
// WEB_TEST_DEADLINE_S (CTest kills a test that overruns its time, and would
// leave what it started behind). Each test process loads this once, through
// harness.mjs or directly; it does not clean folders, only processes.
import { readdirSync, readFileSync } from 'node:fs';
import { basename } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

// The test as its command line names it: engines.test.mjs firefox page.
const TEST = [basename(process.argv[1] ?? 'node'), ...process.argv.slice(2)].join(' ');

// What the kernel says of a pid: its state letter and when it started (clock
// ticks since boot), or null once it is gone. The start time tells the process
// we started from a later one that was given its id again.
function stat(pid) {
  try {
    const s = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const fields = s.slice(s.lastIndexOf(')') + 2).split(' ');
    return { state: fields[0], ppid: Number(fields[1]), start: fields[19] };
  } catch {
    return null;
  }
}

// Running, or stopped: not gone and not a zombie waiting to be reaped.
export function alive(pid) {
  const s = stat(pid);
  return s !== null && s.state !== 'Z' && s.state !== 'X';
}

// The processes under pid, from /proc, children before their children.
export function descendants(pid) {
  const children = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    const s = stat(name);
    if (!s) continue;
    if (!children.has(s.ppid)) children.set(s.ppid, []);
    children.get(s.ppid).push(Number(name));
  }
  const out = [];
  for (let i = -1; i < out.length; i++) out.push(...(children.get(i < 0 ? pid : out[i]) ?? []));
  return out;
}

// Tracked processes by id: the ChildProcess where this process spawned it
// (Node then knows when it has ended), else its start time.
const tracked = new Map();

// Records a child (from spawn) or a bare pid (a browser's main process,
// which a driver library started) as this test's own; returns what it was given.
export function track(target) {
  if (target == null) return target;
  if (typeof target === 'number') {
    const s = stat(target);
    if (s) tracked.set(target, { start: s.start });
    return target;
  }
  const { pid } = target;
  if (pid === undefined) return target; // spawn failed: its 'error' says why
  tracked.set(pid, { child: target });
  target.once('exit', () => { if (tracked.get(pid)?.child === target) tracked.delete(pid); });
  return target;
}

// Whether the tracked process of this id still runs as the one we started.
function ours(pid, entry) {
  if (entry.child) return entry.child.exitCode === null && entry.child.signalCode === null;
  return stat(pid)?.start === entry.start && alive(pid);
}

function signal(pid, entry, sig) {
  if (!ours(pid, entry)) return false;
  try {
    if (entry.child) return entry.child.kill(sig);
    process.kill(pid, sig);
    return true;
  } catch {
    return false; // gone meanwhile
  }
}

// Ends a tracked process (child or pid): SIGTERM, then SIGKILL after
// `grace` ms; resolves once it has gone. With term false it is only given
// the grace to end on its own (its input closed, its session deleted).
export async function endProcess(target, { grace = 3000, term = true } = {}) {
  const pid = typeof target === 'number' ? target : target?.pid;
  if (pid === undefined) return;
  const entry = tracked.get(pid) ?? (typeof target === 'number' ? null : { child: target });
  if (!entry) return; // not one of ours: never signalled
  if (term) signal(pid, entry, 'SIGTERM');
  const gone = () => !ours(pid, entry);
  for (const until = Date.now() + grace; !gone() && Date.now() < until;) await sleep(20);
  if (!gone()) signal(pid, entry, 'SIGKILL');
  while (!gone()) await sleep(10);
  if (tracked.get(pid) === entry) tracked.delete(pid);
}

// SIGKILL to every tracked process that still runs and to everything under
// it (a driver's browser, a browser's helpers), taken from /proc before any
// is signalled; returns how many were ended. Synchronous: it runs on exit.
function endAll() {
  const targets = [];
  for (const [pid, entry] of tracked) {
    if (!ours(pid, entry)) continue;
    targets.push([pid, entry], ...descendants(pid).map((p) => [p, { start: stat(p)?.start }]));
  }
  tracked.clear();
  let ended = 0;
  for (const [pid, entry] of targets) if (signal(pid, entry, 'SIGKILL')) ended++;
  return ended;
}

// Why the process is leaving, when it is not its own end.
let reason = null;
process.on('exit', () => {
  const ended = endAll();
  if (ended || reason) console.error(`${TEST}: ${reason ?? 'at its end'}: ended ${ended} process(es) it had started`);
});
// Playwright closes its browsers on these signals but leaves the process
// running, which would keep its scripts' runs waiting: end it, and with it
// what it started.
for (const [sig, code] of [['SIGHUP', 129], ['SIGINT', 130], ['SIGTERM', 143]]) {
  process.once(sig, () => { reason = sig; process.exit(code); });
}
const deadline = Number(process.env.WEB_TEST_DEADLINE_S || 0);
if (deadline > 0) {
  setTimeout(() => { reason = `still running after ${deadline} s`; process.exit(1); }, deadline * 1000).unref();
}
