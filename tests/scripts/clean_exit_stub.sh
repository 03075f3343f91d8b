#!/usr/bin/env bash
# Stands in for test.sh's test suites in tests/scripts/clean_exit.sh: starts what
# they start and leaves it all running (the oracle under Wine on the run's
# screen; a server of the site with headless Chromium showing it), writes their
# ids to INFO, then passes, fails, or waits to be ended.
# Usage: clean_exit_stub.sh pass|fail|wait INFO
set -uo pipefail
source "$(dirname "$0")/../../scripts/web-common.sh"
action="$1" info="$2"

"$WINE" "$WIN_DIR/win32/KestraneOracle.exe" >/dev/null 2>&1 &
oracle=$!
keep_tools_out_of_home
node "$ROOT/tests/scripts/browser_stub.mjs" "$info.browser" &
browser_node=$!
[ "$("$WINE" "$WIN_DIR/tests/win/probe.exe" wait 30000 2>/dev/null | tr -d '\r')" = ok ] ||
  die "the oracle's window did not appear"
for _ in $(seq 300); do [ -s "$info.browser" ] && break; sleep 0.1; done
[ -s "$info.browser" ] || die "the browser did not start"
# test.sh itself, which started this (perhaps through a shell of its own).
run=$PPID
until [[ "$(tr '\0' ' ' <"/proc/$run/cmdline" 2>/dev/null)" == *scripts/test.sh* ]] || [ "$run" -le 1 ]; do
  run=$(sed 's/^.*) //' "/proc/$run/stat" | cut -d' ' -f2)
done
{
  echo "test.sh $run"
  echo "Xvfb ${KESTRANE_TEST_SCREEN#* }"
  for p in $(run_processes); do
    [[ "$(cat "/proc/$p/comm" 2>/dev/null)" == wineserver* ]] && echo "wineserver $p"
  done
  echo "oracle $oracle"
  echo "node $browser_node"
  echo "chromium $(cat "$info.browser")"
  echo "folder $TMPDIR"
  echo "display $DISPLAY"
} >"$info.part"
mv "$info.part" "$info"
case "$action" in
  pass) exit 0 ;;
  fail) exit 1 ;;
  wait) while :; do sleep 1; done ;;
esac
