// The site's own server: run as a program (what scripts/serve-web.sh runs), it
// serves on the port asked for or one the system picks, ends on SIGTERM, and
// says in one line, without Node's stack, why it cannot serve; what it answers,
// with which headers, and that no path leads out of its root.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, relative } from 'node:path';
import { pathToFileURL } from 'node:url';
import { test } from 'node:test';
import { ROOT, SITE, startServer, listFiles } from './harness.mjs';
import { track } from './processes.mjs';

const SERVER = join(ROOT, 'web', 'serve.mjs');
const { serve } = await import(pathToFileURL(SERVER).href);

// Runs the server with PORT; resolves once it has exited, or, with `serving`,
// once it says where it serves (and then ends it with SIGTERM).
function runServer(port, { serving = false } = {}) {
  return new Promise((resolve, reject) => {
    const child = track(spawn(process.execPath, [SERVER, SITE, String(port)], { stdio: ['ignore', 'pipe', 'pipe'] }));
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

// What each kind of file must be served as: a browser takes the type as sent
// (nosniff), and compiles a module while it downloads only as application/wasm.
const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json',
  '.json': 'application/json',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
  '.svg': 'image/svg+xml',
  '.txt': 'text/plain; charset=utf-8',
  '.bin': 'application/octet-stream',
  '': 'application/octet-stream',
};

// A raw request: fetch would resolve "..", and the server must see the path as sent.
function ask(url, path, { method = 'GET', headers = {} } = {}) {
  const { hostname, port } = new URL(url);
  return new Promise((resolve, reject) => {
    const req = request({ hostname, port, path, method, headers }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    });
    req.on('error', reject);
    // A body shorter than its length never ends: fail, not wait.
    req.setTimeout(5000, () => req.destroy(new Error(`${method} ${path}: no whole answer in 5 s`)));
    req.end();
  });
}

test('every file of the site, and every kind the server knows, with its type, nosniff and a validator', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'oracle-types-'));
  const server = await startServer(SITE);
  const fixtures = await serve(dir);
  try {
    // The site's own files: each of a kind named above, served byte for byte.
    const files = listFiles(SITE).map((f) => relative(SITE, f));
    assert.ok(files.includes('oracle.wasm') && files.includes('index.html'), `site files: ${files}`);
    for (const f of files) {
      const type = TYPES[extname(f)];
      assert.ok(type && type !== TYPES[''], `${f}: a kind of file with no type of its own`);
      const r = await ask(server.url, `/${f}`);
      assert.equal(r.status, 200, f);
      assert.equal(r.headers['content-type'], type, f);
      assert.equal(r.headers['x-content-type-options'], 'nosniff', f);
      assert.equal(r.headers['cache-control'], 'no-cache', f);
      assert.equal(Number(r.headers['content-length']), r.body.length, f);
      assert.ok(r.body.equals(readFileSync(join(SITE, f))), `${f}: not the file's bytes`);
      // Asked again with its validator: 304 and no body, still nosniff.
      const again = await ask(server.url, `/${f}`, { headers: { 'If-None-Match': r.headers.etag } });
      assert.deepEqual([again.status, again.body.length, again.headers.etag, again.headers['x-content-type-options']],
        [304, 0, r.headers.etag, 'nosniff'], `${f} asked again`);
    }
    const index = await ask(server.url, '/');
    assert.deepEqual([index.status, index.headers['content-type']], [200, TYPES['.html']]);
    assert.ok(index.body.equals(readFileSync(join(SITE, 'index.html'))), '/ is not index.html');

    // The kinds the site does not have yet, and names of no known kind.
    for (const ext of Object.keys(TYPES)) writeFileSync(join(dir, `file${ext}`), `a file${ext}\n`);
    for (const [ext, type] of Object.entries(TYPES)) {
      const r = await ask(fixtures.url, `/file${ext}?v=1`);
      assert.deepEqual([r.status, r.headers['content-type'], r.headers['x-content-type-options'], String(r.body)],
        [200, type, 'nosniff', `a file${ext}\n`], `file${ext}`);
    }
    // HEAD: the same headers, no body; other methods refused, with nosniff.
    const head = await ask(fixtures.url, '/file.wasm', { method: 'HEAD' });
    assert.deepEqual([head.status, head.headers['content-type'], head.headers['content-length'], head.body.length,
      head.headers['x-content-type-options']], [200, 'application/wasm', String('a file.wasm\n'.length), 0, 'nosniff']);
    const post = await ask(fixtures.url, '/file.txt', { method: 'POST' });
    assert.deepEqual([post.status, post.headers.allow, post.headers['x-content-type-options']], [405, 'GET, HEAD', 'nosniff']);
  } finally {
    await fixtures.close();
    await server.close();
    rmSync(dir, { recursive: true, force: true });
  }
});

test('no path leads out of the root: dots plain or encoded, a sibling folder of the same prefix, a link; each 404', async () => {
  // tmp/site is served; tmp/site-private shares its prefix; tmp/secret.txt lies above it.
  const dir = mkdtempSync(join(tmpdir(), 'oracle-paths-'));
  const [site, sibling] = [join(dir, 'site'), join(dir, 'site-private')];
  mkdirSync(join(site, 'sub'), { recursive: true });
  mkdirSync(sibling);
  writeFileSync(join(site, 'a.txt'), 'inside\n');
  writeFileSync(join(site, 'sub', 'index.html'), 'sub\n');
  writeFileSync(join(dir, 'secret.txt'), 'SECRET above\n');
  writeFileSync(join(sibling, 'secret.txt'), 'SECRET beside\n');
  symlinkSync(join(dir, 'secret.txt'), join(site, 'out-file'));
  symlinkSync(sibling, join(site, 'out-dir'));
  symlinkSync(join(site, 'a.txt'), join(site, 'in-link.txt'));
  const server = await serve(site);
  try {
    // What is inside is served, through a link that stays inside too.
    for (const [path, body] of [['/a.txt', 'inside\n'], ['/sub/', 'sub\n'], ['/sub/../a.txt', 'inside\n'],
      ['/%61.txt', 'inside\n'], ['/in-link.txt', 'inside\n'], ['/sub/%2e%2e/a.txt', 'inside\n']]) {
      const r = await ask(server.url, path);
      assert.deepEqual([r.status, String(r.body)], [200, body], path);
    }
    const leaving = [
      '/../secret.txt', '/%2e%2e/secret.txt', '/%2E%2E/secret.txt', '/..%2fsecret.txt', '/%2e%2e%2fsecret.txt',
      '/.%2e/secret.txt', '/sub/../../secret.txt', '/sub/%2e%2e/%2e%2e/secret.txt', '/sub%2f..%2f..%2fsecret.txt',
      '/../site-private/secret.txt', '/%2e%2e/site-private/secret.txt', '/..%2fsite-private%2fsecret.txt',
      '/out-file', '/out-dir/secret.txt', '/out-dir/',
      '/a.txt%00', '/%00/../secret.txt', '/%E0%A4%A', '/sub', '/nothing.txt', '/%2e%2e', '/..',
    ];
    for (const path of leaving) {
      const r = await ask(server.url, path);
      assert.equal(r.status, 404, `${path}: ${r.status} ${r.body}`);
      assert.equal(r.headers['x-content-type-options'], 'nosniff', path);
      assert.ok(!String(r.body).includes('SECRET'), path);
    }
  } finally {
    await server.close();
    rmSync(dir, { recursive: true, force: true });
  }
});
