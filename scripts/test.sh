#!/usr/bin/env bash
# Installs what is missing, builds both trees and runs every test through CTest:
# the native core under sanitizers, then the Win32 tests and the end-to-end
# tests under Wine on a virtual screen of its own; then the web build's tests;
# then the release tests (scripts/release.sh, its installer under Wine, its
# site on nginx); last, that a run of this script leaves nothing behind on any
# way out.
#
# Usage: test.sh                                      everything
#        test.sh --only native|win|web|release [ARGS]  one suite, ARGS given to its
#                                                     CTest (-R Speech picks tests by name)
#
# KESTRANE_TEST_STUB=COMMAND is for that last check only: no set-up, builds or
# test suites; COMMAND runs in their place, on the same screen and Wine server.
set -uo pipefail
source "$(dirname "$0")/common.sh"

only=""
if [ "${1:-}" = --only ]; then
  case "${2:-}" in
    native|win|web|release) only="$2"; shift 2 ;;
    *) die "--only takes native, win, web or release, not '${2:-}'" ;;
  esac
elif [ $# -gt 0 ]; then
  die "unknown argument '$1' (none, or --only native|win|web|release [CTEST ARGS])"
fi
if [ "$only" = web ]; then
  exec "$ROOT/scripts/test-web.sh" "$@"
fi

begin_run
stub="${KESTRANE_TEST_STUB:-}"
if [ -z "$stub" ]; then
  case "$only" in
    "") "$ROOT/scripts/setup.sh" test web release ;;
    release) "$ROOT/scripts/setup.sh" test web release ;;
    *) "$ROOT/scripts/setup.sh" test ;;
  esac || exit 1
  start=$(date +%s)
  [ "$only" = win ] || [ "$only" = release ] || run_step build_native || exit 1
  [ "$only" = native ] || run_step build_win || exit 1
  say "the builds took $(( $(date +%s) - start )) s"
fi
if [ "$only" = native ]; then
  echo "== native tests (host g++, ASan + UBSan)"
  run_step run_ctest "$NATIVE_DIR" -j "$JOBS" --output-on-failure --timeout 120 "$@"
  exit
fi
# The release tests start their own screens and Wine servers.
if [ "$only" = release ]; then
  echo "== release tests (scripts/release.sh; the MSI under Wine, the site on nginx)"
  run_step run_release_tests "$@"
  exit
fi
ensure_wine_prefix test
start_virtual_screen
start_wine_server
# The end-to-end scripts drive this screen and no other.
export KESTRANE_TEST_SCREEN="$DISPLAY $XVFB_PID"

if [ -n "$stub" ]; then
  run_step bash -c "$stub"
  exit
fi

if [ "$only" = win ]; then
  echo "== Win32 and end-to-end tests (MinGW-w64, under Wine)"
  run_step run_ctest "$WIN_DIR" -j "$JOBS" --output-on-failure --timeout 300 "$@"
  exit
fi

rc=0
echo "== native tests (host g++, ASan + UBSan)"
run_step run_ctest "$NATIVE_DIR" -j "$JOBS" --output-on-failure --timeout 120 || rc=1
echo "== Win32 and end-to-end tests (MinGW-w64, under Wine)"
run_step run_ctest "$WIN_DIR" -j "$JOBS" --output-on-failure --timeout 300 || rc=1
stop_virtual_screen
echo "== web build tests"
run_step "$ROOT/scripts/test-web.sh" || rc=1
echo "== release tests (scripts/release.sh; the MSI under Wine, the site on nginx)"
run_step run_release_tests || rc=1
echo "== what a run of test.sh leaves behind"
run_step "$ROOT/tests/scripts/clean_exit.sh" || rc=1
exit $rc
