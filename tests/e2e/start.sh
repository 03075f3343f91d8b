#!/usr/bin/env bash
# A start as its starter asks: run minimised (as `start /min` or a shortcut set
# to run minimised starts it, through the show command of its start-up
# information), the window comes up minimised; restored, it has its first size
# and holds a whole fresh frame; closed, the exit code is 0.
source "$(dirname "$0")/lib.sh"
SW_SHOWMINNOACTIVE=7

[ "$(probe focus)" = "no window" ] || fail "an oracle window is already open before the start"
# The probe starts the program and waits for it; ending the probe ends it too.
WINE_RUN_EXEC=1 "$WINE_RUN" "$PROBE" launch "$SW_SHOWMINNOACTIVE" "Z:${EXE//\//\\}" >>"$OUT_DIR/app-output.txt" 2>&1 &
APP_PID=$!
[ "$(probe wait 30000)" = "ok" ] || fail "the window did not appear"
expect_eq "minimised at start" "$(probe iconic)" 1
echo "started minimised"

probe restore
wait_probe 20 0 iconic
read -r l t r b <<<"$(probe where 0)"
expect_eq "window size once restored" "$((r - l)) x $((b - t))" "$WINDOW_W x $WINDOW_H"
expect_fresh_frame "restored after a minimised start" start-restored
echo "restored: $WINDOW_W x $WINDOW_H, a whole frame"

probe close
t=0
while kill -0 "$APP_PID" 2>/dev/null && [ "$t" -lt 100 ]; do sleep 0.1; t=$((t + 1)); done
kill -0 "$APP_PID" 2>/dev/null && fail "still running after the close"
wait "$APP_PID"
expect_eq "exit code" "$?" 0
APP_PID=""
echo "start: ok"
