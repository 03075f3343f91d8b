#!/usr/bin/env bash
# Rolls: the button is disabled while a roll runs, held Space rolls one roll at a
# time, and the history keeps the latest 20 lines, newest first.
source "$(dirname "$0")/lib.sh"
WATCH="$OUT_DIR/rolls-watch.txt"
SEEN=()  # the newest history line after each roll, oldest roll first

start_app

# A click rolls and disables the button until the roll ends; a second click on
# the disabled button does nothing.
start_watch "$WATCH" 10000 1000
click_control 102
wait_probe 5 0 enabled 102
click_control 102
finish_watch
check_watch "$WATCH"
expect_eq "rolls from two clicks, the second on the disabled button" "$ROLLS" 1
expect_eq "history lines" "$(history_count)" 1
check_line "${ROLL_TOPS[0]}" "An unspoken question"
SEEN+=("${ROLL_TOPS[@]}")
echo "one click: one roll of ${ROLL_MS[0]} ms"

# Space held for about 3 s: the key repeats (the X server's own repeat, and more
# key-downs sent on top) and each repeat after a roll has ended starts the next.
click_stage
start_watch "$WATCH" 15000 1000
xdotool keydown space
for _ in $(seq 30); do
  sleep 0.1
  xdotool keydown space
done
xdotool keyup space
finish_watch
check_watch "$WATCH"
[ "$ROLLS" -ge 2 ] && [ "$ROLLS" -le 4 ] ||
  fail "Space held for 3 s gave $ROLLS rolls, not 2 to 4:"$'\n'"$(cat "$WATCH")"
for top in "${ROLL_TOPS[@]}"; do check_line "$top" "An unspoken question"; done
SEEN+=("${ROLL_TOPS[@]}")
echo "held Space: $ROLLS rolls one after another, ${ROLL_MS[*]} ms"

# Up to 21 rolls, each with its own question, so every line can be told apart.
# The next question is typed while a roll runs: the roll keeps the one it started with.
first=$((${#SEEN[@]} + 1))
clear_question
xdotool type --delay 10 "roll $first"
for i in $(seq "$first" 21); do
  wait_probe 5 "roll $i" text 101
  click_control 102
  wait_probe 5 0 enabled 102
  if [ "$i" -lt 21 ]; then
    click_control 101
    xdotool key End shift+Home
    xdotool type --delay 10 "roll $((i + 1))"
  fi
  wait_roll_done "$i"
  top=$(top_line)
  check_line "$top" "roll $i"
  SEEN+=("$top")
done

# The first roll has dropped off; the other 20 are there, newest first.
expect_eq "history lines after 21 rolls" "$(history_count)" 20
want=""
for i in $(seq 20 -1 1); do want+="${SEEN[$i]}\\r\\n"; done
expect_eq "history after 21 rolls" "$(history_text)" "$want"

close_app
expect_eq "exit code" "$EXIT_CODE" 0
echo "rolls: ok"
