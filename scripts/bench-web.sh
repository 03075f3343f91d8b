#!/usr/bin/env bash
# Benchmarks of the web build in headless Chromium: a roll's main-thread time,
# frame composition, load to first frame, rolls under CPU throttling, where a
# roll's time goes, idle CPU, a peer dice roller and bytes, each beside a floor
# measured in the same run. Prints Markdown tables; asserts nothing and is no
# part of the tests.
set -uo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
source "$ROOT/scripts/web-common.sh"

"$ROOT/scripts/setup.sh" web >&2 || exit 1
# A fresh site folder, so no file of an earlier build is served or counted.
rm -rf "$WEB_SITE"
build_web || exit 1
keep_tools_out_of_home
export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
(cd "$ROOT/tests/web" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error) >&2 || exit 1

# The peer, @3d-dice/dice-box, for the benchmark alone: a folder of its own
# under build/, never the site or tests/web's lock file. Its install script
# only asks where to copy its assets; the benchmark serves them itself.
PEER_DIR="$WEB_DIR/bench-peer"
mkdir -p "$PEER_DIR"
cat >"$PEER_DIR/package.json" <<'JSON'
{
  "name": "kestrane-oracle-bench-peer",
  "private": true,
  "description": "A peer measured by scripts/bench-web.sh; never part of the site",
  "dependencies": { "@3d-dice/dice-box": "1.1.4" }
}
JSON
if ! (cd "$PEER_DIR" && npm install --ignore-scripts --no-audit --no-fund --loglevel=error) >&2; then
  echo "bench-web.sh: could not install @3d-dice/dice-box; the peer is left out" >&2
fi

WEB_SITE="$WEB_SITE" WEB_BENCH_PEER="$PEER_DIR" exec node "$ROOT/tests/web/bench.mjs"
