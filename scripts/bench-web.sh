#!/usr/bin/env bash
# Benchmarks of the web build in headless Chromium: frame composition, load to
# first frame, renderer memory, CPU time and bytes, each beside a floor
# measured in the same run. Prints Markdown tables; asserts nothing and is no
# part of the tests.
set -uo pipefail
source "$(dirname "$0")/web-common.sh"
begin_run

# The set-up's messages go to stderr: stdout is the tables.
prepare_web_tests >&2 || exit 1
export WEB_SITE
run_step node "$ROOT/tests/web/bench.mjs"
