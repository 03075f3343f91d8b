#!/usr/bin/env bash
# Start, Space rolls, the history gains its line, close with exit code 0; on the
# way, a picture of the window in each of its three states.
source "$(dirname "$0")/lib.sh"

# Saves the main window's part of the screen as $OUT_DIR/window-NAME.png.
window_shot() {
  local rect
  rect=$(probe dump | sed -n 's/^window .* rect=\([-0-9]*\),\([-0-9]*\),\([-0-9]*\),\([-0-9]*\) .*/\1 \2 \3 \4/p')
  read -r l t r b <<<"$rect"
  import -window root -crop "$((r - l))x$((b - t))+$l+$t" +repage "$OUT_DIR/window-$1.png" 2>/dev/null ||
    echo "no screenshot $1"
}

start_app
[ "$(history_text)" = "Your latest 20 rolls will appear here." ] || fail "placeholder: $(history_text)"
window_shot waiting
xdotool key space
sleep 0.4
probe dump | grep -q '^control id=102 enabled=0' || fail "the roll button is not disabled while rolling"
window_shot rolling
wait_text 104 '^[0-9]+ - [A-Za-z,. ]+   \|   An unspoken question\\r\\n$' 10
echo "history: $(history_text)"
sleep 0.2
window_shot result
close_app
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"
echo "smoke: ok"
