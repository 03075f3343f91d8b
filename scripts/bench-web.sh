#!/usr/bin/env bash
# Benchmarks of the web build in headless Chromium: a roll's main-thread time,
# frame composition, load to first frame, rolls under CPU throttling, where a
# roll's time goes, idle CPU, a peer dice roller and bytes, each beside a floor
# measured in the same run. Prints Markdown tables; asserts nothing and is no
# part of the tests.
set -uo pipefail
source "$(dirname "$0")/web-common.sh"
begin_run

# The set-up's messages go to stderr: stdout is the tables.
prepare_web_tests >&2 || exit 1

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

export WEB_SITE WEB_BENCH_PEER="$PEER_DIR"
run_step node "$ROOT/tests/web/bench.mjs"
