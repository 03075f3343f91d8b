#!/usr/bin/env bash
# Start, Space rolls, the history gains its line, close with exit code 0.
source "$(dirname "$0")/lib.sh"

start_app
[ "$(history_text)" = "Your latest 20 rolls will appear here." ] || fail "placeholder: $(history_text)"
xdotool key space
wait_text 104 '^[0-9]+ - [A-Za-z,. ]+   \|   An unspoken question\\r\\n$' 10
echo "history: $(history_text)"
screenshot smoke
close_app
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"
echo "smoke: ok"
