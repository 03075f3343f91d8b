#!/usr/bin/env bash
# Benchmarks of the web build in headless Chromium: frame composition, load to
# first frame, renderer memory, CPU time and bytes, each beside a floor
# measured in the same run. Prints Markdown tables; asserts nothing and is no
# part of the tests.
set -uo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
source "$ROOT/scripts/web-common.sh"

# The set-up's messages go to stderr: stdout is the tables.
prepare_web_tests >&2 || exit 1
WEB_SITE="$WEB_SITE" exec node "$ROOT/tests/web/bench.mjs"
