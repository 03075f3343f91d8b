#!/usr/bin/env bash
# Benchmarks of the web build in headless Chromium: frame composition, load to
# first frame, renderer memory, CPU time and bytes, each beside a floor
# measured in the same run. Prints Markdown tables; asserts nothing and is no
# part of the tests.
set -uo pipefail
source "$(dirname "$0")/web-common.sh"
begin_run

"$ROOT/scripts/setup.sh" web >&2 || exit 1
# A fresh site folder, so no file of an earlier build is served or counted.
rm -rf "$WEB_SITE"
run_step build_web || exit 1
install_playwright >&2 || exit 1
export WEB_SITE
run_step node "$ROOT/tests/web/bench.mjs"
