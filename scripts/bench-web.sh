#!/usr/bin/env bash
# Benchmarks of the web build in headless Chromium: frame composition, load to
# first frame, renderer memory, CPU time and bytes, each beside a floor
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
WEB_SITE="$WEB_SITE" exec node "$ROOT/tests/web/bench.mjs"
