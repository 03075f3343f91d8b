// The one record of a browser test's processes (processes.mjs), in Node
// without a browser. A child Node process (this file with `child`) starts
// what a test starts: a plain child, a shell whose children ignore SIGTERM,
// a bare pid as a driver library hands one over, and one process it does not
// record. Left running at its end, on SIGTERM, SIGINT and SIGHUP, and at the
// deadline: every recorded process and everything under it is gone, the one
// not recorded still runs, the exit code is the signal's, and one line names
// the test and how many it ended. endProcess: SIGTERM, SIGKILL after the
// grace, and nothing sent to a pid that was never recorded.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { setTimeout as sleep } from 'node:timers/promises';
import { track, endProcess, alive, descendants } from './processes.mjs';

const SELF = fileURLToPath(import.meta.url);
const SLEEP = ['sleep', ['300']];
// Two children that take no notice of SIGTERM, under a shell that takes none either.
const DEAF = ['sh', ['-c', 'trap "" TERM; sleep 300 & sleep 300 & wait']];

// Until fn() holds, or `ms` have passed; what fn() gave last.
async function until(fn, ms = 3000) {
  let v;
  for (const end = Date.now() + ms; !(v = fn()) && Date.now() < end;) await sleep(20);
  return v;
}

if (process.argv[2] === 'child') {
  const plain = track(spawn(...SLEEP, { stdio: 'ignore' }));
  const deaf = track(spawn(...DEAF, { stdio: 'ignore' }));
  // A process this one did not spawn through Node's handle: known only by its pid.
  const bare = track(spawn(...SLEEP, { stdio: 'ignore', detached: true }).pid);
  const other = spawn(...SLEEP, { stdio: 'ignore', detached: true });
  other.unref();
  await until(() => descendants(deaf.pid).length === 2);
  const tracked = [plain.pid, deaf.pid, ...descendants(deaf.pid), bare];
  process.stdout.write(`${JSON.stringify({ tracked, other: other.pid })}\n`);
  if (process.argv[3] === 'end') process.exit(0);
  setInterval(() => {}, 1000);
} else {
  const { test } = await import('node:test');

  // Runs the child; `how` ends it once it has said what it started.
  async function runChild(mode, how = () => {}, env = {}) {
    const child = track(spawn(process.execPath, [SELF, 'child', mode],
      { env: { ...process.env, WEB_TEST_DEADLINE_S: '', ...env }, stdio: ['ignore', 'pipe', 'pipe'] }));
    let out = '', err = '';
    child.stderr.on('data', (d) => { err += d; });
    const exit = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
    const said = await new Promise((resolve, reject) => {
      child.stdout.on('data', (d) => { out += d; if (out.includes('\n')) resolve(JSON.parse(out)); });
      child.once('exit', () => reject(new Error(`the child ended before it said what it started: ${err}`)));
    });
    // The child's processes are this test's too: whatever the child leaves, this one ends.
    for (const p of [...said.tracked, said.other]) track(p);
    how(child);
    const ended = await Promise.race([exit, sleep(10000, null)]);
    if (!ended) await endProcess(child);
    const { code, signal } = ended ?? { code: 'did not end within 10 s', signal: null };
    // Orphans SIGKILLed go to whoever reaps them: a moment.
    const left = (await until(() => (said.tracked.every((p) => !alive(p)) ? [] : null), 2000)) ??
      said.tracked.filter(alive);
    const otherAlive = alive(said.other);
    await Promise.all([...left, said.other].map((p) => endProcess(p, { grace: 0, term: false })));
    return { code, signal, err, left, otherAlive, count: said.tracked.length };
  }

  test('on its end, a signal or the deadline, every process recorded ends with those under it, and no other', async () => {
    for (const [mode, how, env, wantCode, reason] of [
      ['end', undefined, {}, 0, 'at its end'],
      ['wait', (c) => c.kill('SIGTERM'), {}, 143, 'SIGTERM'],
      ['wait', (c) => c.kill('SIGINT'), {}, 130, 'SIGINT'],
      ['wait', (c) => c.kill('SIGHUP'), {}, 129, 'SIGHUP'],
      ['wait', undefined, { WEB_TEST_DEADLINE_S: '1' }, 1, 'still running after 1 s'],
    ]) {
      const what = reason;
      const r = await runChild(mode, how, env);
      assert.deepEqual(r.left, [], `${what}: still running of what the child recorded`);
      assert.ok(r.otherAlive, `${what}: the process the child did not record was ended`);
      assert.deepEqual([r.code, r.signal], [wantCode, null], `${what}: exit (code, signal); stderr: ${r.err}`);
      assert.equal(r.err, `processes.test.mjs child ${mode}: ${reason}: ended ${r.count} process(es) it had started\n`,
        `${what}: the child's message`);
    }
  });

  test('endProcess: SIGTERM, SIGKILL after the grace, never a signal to a pid not recorded', async () => {
    const plain = track(spawn(...SLEEP, { stdio: 'ignore' }));
    let t = Date.now();
    await endProcess(plain, { grace: 2000 });
    assert.ok(plain.signalCode === 'SIGTERM' && Date.now() - t < 1500,
      `a process that ends on SIGTERM: ${plain.signalCode} after ${Date.now() - t} ms`);

    const deaf = track(spawn(...DEAF, { stdio: 'ignore' }));
    await until(() => descendants(deaf.pid).length === 2);
    const under = descendants(deaf.pid);
    t = Date.now();
    await endProcess(deaf, { grace: 500 });
    assert.ok(deaf.signalCode === 'SIGKILL' && Date.now() - t >= 500,
      `a process deaf to SIGTERM: ${deaf.signalCode} after ${Date.now() - t} ms`);
    // Ending one is ending that one: what it started is the caller's.
    assert.deepEqual(under.map(alive), [true, true], 'its children');
    for (const p of under) track(p);
    await Promise.all(under.map((p) => endProcess(p, { grace: 300, term: false })));
    assert.deepEqual(under.map(alive), [false, false], 'its children, recorded by their pids and ended');

    // Never recorded; ended by its handle once the check is done.
    const stranger = spawn(...SLEEP, { stdio: 'ignore' });
    try {
      await endProcess(stranger.pid, { grace: 0 });
      await sleep(200);
      assert.ok(alive(stranger.pid), 'a pid never recorded was signalled');
    } finally {
      await endProcess(stranger, { grace: 0, term: false });
    }
  });
}
