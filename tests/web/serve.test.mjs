// The site's own server run as a program (what scripts/serve-web.sh runs): it
// serves on the port asked for or one the system picks, ends on SIGTERM, and
// says in one line, without Node's stack, why it cannot serve.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { join } from 'node:path';
import { test } from 'node:test';
import { ROOT, SITE, startServer } from './harness.mjs';

const SERVER = join(ROOT, 'web', 'serve.mjs');

// Runs the server with PORT; resolves once it has exited, or, with `serving`,
// once it says where it serves (and then ends it with SIGTERM).
function runServer(port, { serving = false } = {}) {
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, [SERVER, SITE, String(port)], { stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '', err = '', url = null, fetched = null;
    const timer = setTimeout(() => { child.kill('SIGKILL'); reject(new Error(`no end: ${out}${err}`)); }, 15000);
    child.stdout.on('data', async (d) => {
      out += d;
      const m = /Serving the oracle at (http:\/\/127\.0\.0\.1:\d+\/)/.exec(out);
      if (serving && m && !url) {
        url = m[1];
        try { fetched = (await fetch(url)).status; } catch (e) { fetched = String(e); }
        child.kill('SIGTERM');
      }
    });
    child.stderr.on('data', (d) => { err += d; });
    child.on('exit', (code, signal) => {
      clearTimeout(timer);
      resolve({ code, signal, out, err, url, fetched });
    });
  });
}

test('serves on a port the system picks, and ends on SIGTERM', async () => {
  const r = await runServer(0, { serving: true });
  assert.ok(r.url, `no address printed: ${r.out}${r.err}`);
  assert.equal(r.fetched, 200);
  assert.deepEqual([r.code, r.err], [0, '']);
});

test('a port it cannot have: one line, naming the port and what to do', async () => {
  const taken = await startServer();
  try {
    const busy = Number(new URL(taken.url).port);
    for (const [port, code, says] of [
      [busy, 1, new RegExp(`^serve\\.mjs: port ${busy} on 127\\.0\\.0\\.1 is in use: choose another, or 0 for one the system picks\\n$`)],
      ['80x', 2, /^serve\.mjs: no port '80x': give a number from 1 to 65535, or 0 for one the system picks\n$/],
      [70000, 2, /^serve\.mjs: no port '70000'/],
    ]) {
      const r = await runServer(port);
      assert.equal(r.code, code, `port ${port}: ${r.err}`);
      assert.match(r.err, says, `port ${port}`);
      assert.equal(r.err.split('\n').length, 2, `port ${port}: more than one line: ${r.err}`);
    }
  } finally {
    await taken.close();
  }
});
