#!/usr/bin/env bash
# Start, Space rolls, the history gains its line, close with exit code 0; on the
# way, a picture of the window in each of its three states. Waiting and with a
# result, the client area on screen is also compared with a frame the program
# paints afresh; the picture of the rolling state (any tick of the tumble) is
# kept only as an artifact and compared with nothing.
source "$(dirname "$0")/lib.sh"
WATCH="$OUT_DIR/smoke-watch.txt"

# Saves the main window's part of the screen, frame included, as
# $OUT_DIR/window-NAME.png: the pictures the docs show.
window_shot() {
  local rect
  rect=$(probe dump | sed -n 's/^window .* rect=\([-0-9]*\),\([-0-9]*\),\([-0-9]*\),\([-0-9]*\) .*/\1 \2 \3 \4/p')
  read -r l t r b <<<"$rect"
  import -window root -crop "$((r - l))x$((b - t))+$l+$t" +repage "$OUT_DIR/window-$1.png" 2>/dev/null ||
    fail "no picture of the window $1"
}

start_app
[ "$(history_text)" = "$HISTORY_PLACEHOLDER" ] || fail "placeholder: $(history_text), not the core's $HISTORY_PLACEHOLDER"
window_shot waiting
expect_fresh_frame "waiting" smoke-waiting
# The watch samples the window from before the key: it sees the button disabled
# for the roll, however late the picture below comes.
start_watch "$WATCH" 10000 1000
xdotool key space
wait_watch "$WATCH" 0 1
window_shot rolling
shot=$(now_ms)
finish_watch
check_watch "$WATCH"
expect_eq "rolls from one Space" "$ROLLS" 1
[ "$shot" -lt "${ROLL_ENDS[0]}" ] || echo "note: the picture of the rolling state came $((shot - ROLL_ENDS[0])) ms after the roll"
wait_text "$ID_HISTORY" '^[0-9]+ - [A-Za-z,. ]+   \|   '"$UNSPOKEN"'\\r\\n$' 20
echo "history: $(history_text)"
sleep 0.2
window_shot result
expect_fresh_frame "with a result" smoke-result
close_app
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"
echo "smoke: ok"
