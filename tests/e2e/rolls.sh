#!/usr/bin/env bash
# Rolls: the button is disabled while a roll runs, held Space rolls one roll at a
# time, and the history keeps the latest lines it holds, newest first. Every check reads
# a watch that samples the window from before the action, never a poll that has to
# catch the 1.26 s of a roll.
source "$(dirname "$0")/lib.sh"
WATCH="$OUT_DIR/rolls-watch.txt"
SEEN=()  # the newest history line after each roll, oldest roll first

start_app
read -r roll_x roll_y <<<"$(centre_of "$ID_ROLL")"
read -r box_x box_y <<<"$(centre_of "$ID_QUESTION")"

# A click rolls and disables the button until the roll ends; a second click, sent
# 0.3 s behind it, reaches the disabled button and does nothing. The roll ends on
# its timer, which Windows delivers only once no input is queued, so the second
# click always comes first.
start_watch "$WATCH" 10000 1000
xdotool mousemove "$roll_x" "$roll_y" click 1 sleep 0.3 click 1
sent=$(now_ms)
finish_watch
check_watch "$WATCH"
expect_eq "rolls from two clicks, the second on the disabled button" "$ROLLS" 1
[ "$sent" -lt "${ROLL_ENDS[0]}" ] ||
  fail "the second click went $((sent - ROLL_ENDS[0])) ms after the roll had ended:"$'\n'"$(cat "$WATCH")"
expect_eq "history lines" "$(history_count)" 1
check_line "${ROLL_TOPS[0]}" "$UNSPOKEN"
SEEN+=("${ROLL_TOPS[@]}")
echo "two clicks: one roll of ${ROLL_MS[0]} ms"

# Space held down: the key repeats (the X server's own repeat, and more key-downs
# sent on top, one every 0.1 s) until two rolls have ended. Each repeat after a
# roll has ended starts the next, so every roll that ended before the last
# key-down was sent is followed by one more; one more may follow the roll that
# ran then, if its end came between that key-down and the key-up.
click_stage
start_watch "$WATCH" 30000 2000
xdotool keydown space
end=$(( $(now_ms) + 20000 ))
until [ "$(watch_count "$WATCH" 1)" -ge 2 ]; do
  [ "$(now_ms)" -gt "$end" ] && { xdotool keyup space; fail "Space held for 20 s did not give two rolls:"$'\n'"$(cat "$WATCH")"; }
  sleep 0.1
  last_down=$(now_ms)
  xdotool keydown space
done
xdotool keyup space
finish_watch
check_watch "$WATCH"
ended_before=0
for t in "${ROLL_ENDS[@]}"; do [ "$t" -lt "$last_down" ] && ended_before=$((ended_before + 1)); done
[ "$ROLLS" -ge $((ended_before + 1)) ] && [ "$ROLLS" -le $((ended_before + 2)) ] ||
  fail "held Space gave $ROLLS rolls, $ended_before of them ended before the last key-down:"$'\n'"$(cat "$WATCH")"
for top in "${ROLL_TOPS[@]}"; do check_line "$top" "$UNSPOKEN"; done
SEEN+=("${ROLL_TOPS[@]}")
echo "held Space: $ROLLS rolls one after another, ${ROLL_MS[*]} ms"

# Up to one roll more than the history holds, each with its own question, so
# every line can be told apart.
# The next question is typed in the same stream of input as the click that rolls,
# so it reaches the box while the roll runs: the roll keeps the one it started
# with, and the watch sees the box hold the next one when the roll ends.
first=$((${#SEEN[@]} + 1)) last=$((HISTORY_CAPACITY + 1))
clear_question
xdotool type --delay 10 "roll $first"
wait_probe 20 "roll $first" text "$ID_QUESTION"
start_watch "$WATCH" 300000 0 question
for i in $(seq "$first" "$last"); do
  if [ "$i" -lt "$last" ]; then
    xdotool mousemove "$roll_x" "$roll_y" click 1 mousemove "$box_x" "$box_y" click 1 \
      key End shift+Home type "roll $((i + 1))"
  else
    xdotool mousemove "$roll_x" "$roll_y" click 1
  fi
  wait_watch "$WATCH" 1 $((i - first + 1))
done
stop_watch
check_watch "$WATCH"
expect_eq "rolls up to roll $last" "$ROLLS" $((last + 1 - first))
for ((k = 0; k < ROLLS; k++)); do
  i=$((first + k))
  check_line "${ROLL_TOPS[$k]}" "roll $i"
  [ "$i" -lt "$last" ] && expect_eq "question box when roll $i ended" "${ROLL_ASKED[$k]}" "roll $((i + 1))"
  SEEN+=("${ROLL_TOPS[$k]}")
done

# The first roll has dropped off; the others are there, newest first.
expect_eq "history lines after $last rolls" "$(history_count)" "$HISTORY_CAPACITY"
want=""
for i in $(seq "$HISTORY_CAPACITY" -1 1); do want+="${SEEN[$i]}\\r\\n"; done
expect_eq "history after $last rolls" "$(history_text)" "$want"

close_app
expect_eq "exit code" "$EXIT_CODE" 0
echo "rolls: ok"
