#!/usr/bin/env bash
# Installs what is missing, builds both trees and runs every test through CTest:
# the native core under sanitizers, then the Win32 tests and the end-to-end
# tests under Wine on a virtual screen.
set -uo pipefail
source "$(dirname "$0")/common.sh"

"$ROOT/scripts/setup.sh" || exit 1
start=$(date +%s)
build_native || exit 1
build_win || exit 1
echo "test.sh: both builds took $(( $(date +%s) - start )) s"
ensure_wine_prefix
start_virtual_screen
start_wine_server

rc=0
echo "== native tests (host g++, ASan + UBSan)"
ctest --test-dir "$NATIVE_DIR" -j "$JOBS" --output-on-failure --timeout 120 || rc=1
echo "== Win32 and end-to-end tests (MinGW-w64, under Wine)"
ctest --test-dir "$WIN_DIR" -j "$JOBS" --output-on-failure --timeout 300 || rc=1
exit $rc
