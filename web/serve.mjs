// A small static server for the oracle's site folder, with no dependencies.
// Imported by tests (serve(root, options)) or run: node web/serve.mjs ROOT [PORT]
import { createHash } from 'node:crypto';
import { createServer } from 'node:http';
import { readFile, realpath, stat } from 'node:fs/promises';
import { extname, join, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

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
};

// The file a request path names, or null for a path that cannot name one.
function fileFor(root, urlPath) {
  let path;
  try {
    path = decodeURIComponent(urlPath.split('?')[0].split('#')[0]);
  } catch {
    return null;
  }
  if (path.includes('\0')) return null;
  if (path.endsWith('/')) path += 'index.html';
  return resolve(root, `.${path}`);
}

// Whether a real path lies in the real root. Real paths on both sides, so
// neither "..", encoded or not, nor a link leads out; the separator keeps a
// sibling folder whose name starts with the root's out.
const within = (root, real) => real === root || real.startsWith(root + sep);

export async function serve(root, { host = '127.0.0.1', port = 0, onRequest } = {}) {
  const base = resolve(root);
  const server = createServer(async (req, res) => {
    if (onRequest) onRequest(req, res);
    const headers = { 'X-Content-Type-Options': 'nosniff', 'Cache-Control': 'no-cache' };
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405, { ...headers, Allow: 'GET, HEAD' }).end();
      return;
    }
    const path = fileFor(base, req.url || '/');
    try {
      if (!path) throw new Error('no such path');
      // The root's real path is taken anew each time: it may be a link that moves.
      const file = await realpath(path);
      if (!within(await realpath(base), file)) throw new Error('outside the root');
      if (!(await stat(file)).isFile()) throw new Error('not a file');
      const body = await readFile(file);
      // A validator, as static servers send one: a browser that has the file
      // already asks with it and gets 304 Not Modified, not the file again.
      const etag = `"${createHash('sha256').update(body).digest('base64url').slice(0, 22)}"`;
      if (req.headers['if-none-match']?.split(/\s*,\s*/).includes(etag)) {
        res.writeHead(304, { ...headers, ETag: etag }).end();
        return;
      }
      res.writeHead(200, { ...headers, 'Content-Type': TYPES[extname(path)] || 'application/octet-stream',
                           'Content-Length': body.length, ETag: etag });
      res.end(req.method === 'HEAD' ? undefined : body);
    } catch {
      res.writeHead(404, { ...headers, 'Content-Type': 'text/plain; charset=utf-8' }).end('Not found\n');
    }
  });
  await new Promise((ok, fail) => {
    server.once('error', fail);
    server.listen(port, host, ok);
  });
  const actual = server.address().port;
  return {
    url: `http://${host}:${actual}/`,
    port: actual,
    close: () => new Promise((ok) => {
      server.close(() => ok());
      server.closeAllConnections();
    }),
  };
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [root, port] = process.argv.slice(2);
  if (!root) {
    console.error('usage: node web/serve.mjs ROOT [PORT]');
    process.exit(2);
  }
  const wanted = port ? Number(port) : 0;
  if (!Number.isInteger(wanted) || wanted < 0 || wanted > 65535) {
    console.error(`serve.mjs: no port '${port}': give a number from 1 to 65535, or 0 for one the system picks`);
    process.exit(2);
  }
  let site;
  try {
    site = await serve(root, { port: wanted });
  } catch (e) {
    // One line a person can act on, not Node's stack.
    const why = {
      EADDRINUSE: 'is in use',
      EACCES: 'is not open to this user (below 1024 only root may listen)',
    }[e.code];
    if (!why) throw e;
    console.error(`serve.mjs: port ${wanted} on 127.0.0.1 ${why}: choose another, or 0 for one the system picks`);
    process.exit(1);
  }
  console.log(`Serving the oracle at ${site.url}`);
  const stop = () => site.close().then(() => process.exit(0));
  process.on('SIGINT', stop);
  process.on('SIGTERM', stop);
}
