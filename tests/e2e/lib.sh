# Starting, driving and reading the real executable under Wine on the virtual screen.
# Needs: EXE, PROBE, WINE_RUN, OUT_DIR set by the caller.
set -uo pipefail

if [ -z "${DISPLAY:-}" ]; then
  echo "no DISPLAY: end-to-end tests need a screen (scripts/test.sh starts Xvfb)"
  exit 77
fi
mkdir -p "$OUT_DIR"

fail() { echo "FAIL: $*"; [ -n "${APP_PID:-}" ] && kill "$APP_PID" 2>/dev/null; exit 1; }
probe() { "$WINE_RUN" "$PROBE" "$@" 2>/dev/null | tr -d '\r'; }

start_app() {
  "$WINE_RUN" "$EXE" &
  APP_PID=$!
  [ "$(probe wait 30000)" = "ok" ] || fail "the window did not appear"
  # The virtual desktop is one X window: keys go to it, and it hands them to the active window.
  local desk
  desk=$(xdotool search --name "Wine desktop" 2>/dev/null | head -1)
  [ -n "$desk" ] && xdotool windowfocus --sync "$desk" 2>/dev/null
  sleep 0.5
}

history_text() { probe text 104; }

# Waits until `probe text ID` matches the extended regex, or fails after SECONDS.
wait_text() {
  local id="$1" pattern="$2" seconds="${3:-10}" t=0
  while [ "$t" -lt $((seconds * 10)) ]; do
    probe text "$id" | grep -qE "$pattern" && return 0
    sleep 0.1
    t=$((t + 1))
  done
  fail "control $id never matched /$pattern/; it holds: $(probe text "$id")"
}

screenshot() { import -window root "$OUT_DIR/$1.png" 2>/dev/null || echo "no screenshot $1"; }

# Closes as a user does (Alt+F4) and checks the exit code.
close_app() {
  xdotool key alt+F4
  local t=0
  while kill -0 "$APP_PID" 2>/dev/null && [ "$t" -lt 100 ]; do sleep 0.1; t=$((t + 1)); done
  kill -0 "$APP_PID" 2>/dev/null && fail "still running after Alt+F4"
  wait "$APP_PID"
  EXIT_CODE=$?
  APP_PID=""
}
