#!/usr/bin/env bash
# The web build and its tests: installs what they need, builds build/web,
# installs the pinned Playwright from tests/web/package-lock.json (the library
# only: it drives Debian's chromium and never downloads a browser) and runs the
# web tests through CTest in headless Chromium.
set -uo pipefail
source "$(dirname "$0")/web-common.sh"
begin_run

prepare_web_tests || exit 1

echo "== web tests (headless Chromium $(/usr/lib/chromium/chromium --version 2>/dev/null | awk '{ print $2 }'), Node $(node --version))"
start=$(date +%s)
run_step run_ctest "$WEB_DIR" -j "$JOBS" --output-on-failure
rc=$?
echo "test-web.sh: web tests took $(( $(date +%s) - start )) s"
exit $rc
