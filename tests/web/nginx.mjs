// Debian's nginx as a real static host, for the tests that need a host's own
// headers: one process (no daemon, no master) with its files in a folder of its
// own, on 127.0.0.1 at a port the system picked, ended by its id.
//   shipped: the configuration hosts copy, packaging/nginx/kestrane-oracle.conf,
//            at the root or under a sub-path;
//   default: what Debian's nginx does with no configuration for the site (its
//            mime.types, no caching headers).
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer, connect } from 'node:net';
import { tmpdir } from 'node:os';
import { basename, dirname, join } from 'node:path';
import { ROOT } from './harness.mjs';
import { track, endProcess } from './processes.mjs';

export const NGINX = '/usr/sbin/nginx';
export const SHIPPED_CONF = join(ROOT, 'packaging', 'nginx', 'kestrane-oracle.conf');

const freePort = () => new Promise((ok, fail) => {
  const s = createServer();
  s.once('error', fail);
  s.listen(0, '127.0.0.1', () => { const { port } = s.address(); s.close(() => ok(port)); });
});
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const answers = (port) => new Promise((ok) => {
  const c = connect(port, '127.0.0.1');
  c.once('connect', () => { c.destroy(); ok(true); });
  c.once('error', () => ok(false));
});

function config(dir, port, root, prefix, kind, snippet) {
  const site = kind === 'shipped'
    ? (prefix === '/'
      ? `location / { root ${root}; include ${snippet}; }`
      : `location ${prefix} { alias ${root}/; include ${snippet}; }`)
    : `include /etc/nginx/mime.types; default_type application/octet-stream;
       location ${prefix} { ${prefix === '/' ? `root ${root};` : `alias ${root}/;`} index index.html; }`;
  return `daemon off;
master_process off;
worker_processes 1;
pid ${dir}/nginx.pid;
error_log ${dir}/error.log;
events { worker_connections 64; }
http {
  log_format test '$request_method $request_uri $status';
  access_log ${dir}/access.log test;
  client_body_temp_path ${dir}/body; proxy_temp_path ${dir}/proxy; fastcgi_temp_path ${dir}/fastcgi;
  uwsgi_temp_path ${dir}/uwsgi; scgi_temp_path ${dir}/scgi;
  sendfile on;
  server {
    listen 127.0.0.1:${port};
    ${site}
  }
}
`;
}

// Serves ROOT at PREFIX ('/', or a sub-path named as ROOT's folder, such as
// '/oracle/' for .../oracle). The port is one the system gave a socket of ours
// a moment before; if something took it meanwhile, another.
export async function startNginx(root, { prefix = '/', kind = 'shipped', snippet = SHIPPED_CONF } = {}) {
  assert.ok(existsSync(NGINX), `no ${NGINX}: install Debian's nginx (scripts/setup.sh release)`);
  assert.ok(prefix === '/' || prefix === `/${basename(root)}/`, `serve ${root} at /${basename(root)}/, not ${prefix}`);
  const dir = mkdtempSync(join(tmpdir(), 'oracle-nginx-'));
  // Also when a failure, a signal or the deadline ends the process first.
  const removeDir = () => rmSync(dir, { recursive: true, force: true });
  process.once('exit', removeDir);
  for (let attempt = 1; ; attempt++) {
    const port = await freePort();
    writeFileSync(join(dir, 'nginx.conf'), config(dir, port, root, prefix, kind, snippet));
    const child = track(spawn(NGINX, ['-p', dir, '-c', join(dir, 'nginx.conf'), '-e', join(dir, 'error.log')],
      { stdio: ['ignore', 'ignore', 'pipe'] }));
    let stderr = '';
    child.stderr.on('data', (d) => { stderr += d; });
    let exited = false;
    child.once('exit', () => { exited = true; });
    const deadline = Date.now() + 10000;
    while (!exited && !(await answers(port)) && Date.now() < deadline) await sleep(20);
    if (!exited && (await answers(port))) {
      const origin = `http://127.0.0.1:${port}`;
      return {
        origin,
        url: origin + prefix,
        // Where a path asked of the server lies on disk.
        root: prefix === '/' ? root : dirname(root),
        port,
        // Each request nginx has logged: method, path, status.
        requests: () => (existsSync(join(dir, 'access.log')) ? readFileSync(join(dir, 'access.log'), 'utf8') : '')
          .split('\n').filter(Boolean).map((l) => { const [method, url, status] = l.split(' '); return { method, url, status: Number(status) }; }),
        async close() {
          await endProcess(child, { grace: 5000 });
          process.removeListener('exit', removeDir);
          removeDir();
        },
      };
    }
    await endProcess(child, { grace: 0, term: false });
    const log = existsSync(join(dir, 'error.log')) ? readFileSync(join(dir, 'error.log'), 'utf8') : '';
    if (attempt >= 5 || !/Address already in use/.test(log + stderr)) {
      process.removeListener('exit', removeDir);
      removeDir();
      throw new Error(`nginx did not start on port ${port}: ${stderr}${log}`);
    }
  }
}
