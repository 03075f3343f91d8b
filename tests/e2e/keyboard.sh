#!/usr/bin/env bash
# Keyboard: where Space and Enter roll and where they do not, the focus kept
# through a roll, Ctrl+A and Ctrl+C in the boxes, and the Tab order.
source "$(dirname "$0")/lib.sh"

start_app
expect_eq "focus right after start" "$(probe focus)" 0

# Nothing has the focus yet: Space rolls at once.
xdotool key space
wait_roll_done 1
check_line "$(top_line)" "$UNSPOKEN"

# In the question box Space is a character like any other.
clear_question
xdotool type --delay 20 "a b"
wait_probe 20 "a b" text "$ID_QUESTION"
expect_no_roll "typing 'a b' into the question box" 1

# Tab and Shift+Tab cycle question box, roll button, sound button and history
# box, and round again.
for step in "Tab $ID_ROLL" "Tab $ID_SOUND" "Tab $ID_HISTORY" "Tab $ID_QUESTION" \
            "shift+Tab $ID_HISTORY" "shift+Tab $ID_SOUND" "shift+Tab $ID_ROLL" "shift+Tab $ID_QUESTION"; do
  read -r key want <<<"$step"
  xdotool key "$key"
  wait_probe 20 "$want" focus
done
expect_no_roll "Tab and Shift+Tab" 1

# On the sound button Space clicks the button: it toggles and never rolls.
xdotool key Tab Tab
wait_probe 20 "$ID_SOUND" focus
for caption in "Sound: On" "Sound: Off"; do
  xdotool key space
  wait_probe 20 "$caption" text "$ID_SOUND"
  expect_no_roll "Space on the sound button ($caption)" 1
  expect_eq "focus after Space on the sound button" "$(probe focus)" "$ID_SOUND"
done

focus_roll_button() { click_control "$ID_QUESTION"; xdotool key Tab; wait_probe 20 "$ID_ROLL" focus; }
focus_history() { click_control "$ID_HISTORY"; wait_probe 20 "$ID_HISTORY" focus; }
focus_window() { click_stage; }
# A roll disables the roll button; if it had the focus, it has it back after the roll.
focus_left_by_roll() { expect_eq "focus after a roll from the roll button" "$(probe focus)" "$ID_ROLL"; }
focus_by_click_roll() {
  click_control "$ID_ROLL"
  wait_roll_done $(($(history_count) + 1))
  focus_left_by_roll
}

# Tab to the roll button, then Enter or Space: one roll, and after it the
# focus is on the roll button again, where Shift+Tab and Tab move it.
for key in Return space; do
  click_control "$ID_QUESTION"
  wait_probe 20 "$ID_QUESTION" focus
  xdotool key Tab
  wait_probe 20 "$ID_ROLL" focus
  n=$(history_count)
  xdotool key "$key"
  wait_roll_done $((n + 1))
  check_line "$(top_line)" "a b"
  wait_probe 20 "$ID_ROLL" focus
  xdotool key shift+Tab
  wait_probe 20 "$ID_QUESTION" focus
  xdotool key Tab Tab
  wait_probe 20 "$ID_SOUND" focus
  expect_no_roll "Shift+Tab and Tab after a roll by $key" $((n + 1))
  echo "$key on the roll button: one roll, the focus back on the button, Tab and Shift+Tab working"
done

# Tab works during a roll: the window holds the focus, and Tab from it goes to
# the first stop, where the focus then stays.
focus_roll_button
n=$(history_count)
xdotool key space Tab
wait_roll_done $((n + 1))
wait_probe 20 "$ID_QUESTION" focus
echo "Tab during a roll: to the question box, and kept there"

# In the question box Ctrl+A selects everything, so typing replaces the
# question; Enter rolls with it and leaves the focus in the box.
click_control "$ID_QUESTION"
wait_probe 20 "$ID_QUESTION" focus
xdotool key ctrl+a
xdotool type --delay 20 "Will the ferry come"
wait_probe 20 "Will the ferry come" text "$ID_QUESTION"
n=$(history_count)
xdotool key Return
wait_roll_done $((n + 1))
check_line "$(top_line)" "Will the ferry come"
expect_eq "focus after Enter in the question box" "$(probe focus)" "$ID_QUESTION"
expect_eq "the question after Enter" "$(probe text "$ID_QUESTION")" "Will the ferry come"
echo "Ctrl+A and typing replace the question; Enter rolls with it"

# In the history box Ctrl+A, then Ctrl+C, copies its lines; Escape there
# leaves the window open.
focus_history
probe setclip "nothing yet" >/dev/null || fail "could not set the clipboard"
xdotool key ctrl+a ctrl+c
wait_probe 20 "$(history_text)" getclip
xdotool key Escape
sleep 0.3
alive || fail "Escape in the history box closed the window"
expect_eq "focus after Escape in the history box" "$(probe focus)" "$ID_HISTORY"
expect_no_roll "Ctrl+A, Ctrl+C and Escape in the history box" "$(history_count)"
echo "Ctrl+A and Ctrl+C in the history box copy its lines; Escape keeps the window"
xdotool key Tab
wait_probe 20 "$ID_QUESTION" focus
xdotool key ctrl+a
xdotool type --delay 20 "a b"
wait_probe 20 "a b" text "$ID_QUESTION"

# Every other focus: Space and its Shift and Ctrl forms roll, again and again;
# Alt+Space opens the window menu instead.
for case in "focus_roll_button space roll" "focus_left_by_roll space roll" \
            "focus_left_by_roll space roll" "focus_by_click_roll space roll" \
            "focus_history space roll" "focus_window space roll" \
            "focus_window shift+space roll" "focus_window ctrl+space roll" \
            "focus_window alt+space menu"; do
  read -r setup key effect <<<"$case"
  $setup
  n=$(history_count)
  if [ "$effect" = roll ]; then
    xdotool key "$key"
    wait_roll_done $((n + 1))
    check_line "$(top_line)" "a b"
  else
    xdotool key "$key"
    wait_probe 20 1 menu
    expect_no_roll "$key with $setup" "$n"
    xdotool key Escape
    wait_probe 20 0 menu
  fi
  echo "$setup, $key: $effect ok"
done

close_app
expect_eq "exit code" "$EXIT_CODE" 0
echo "keyboard: ok"
