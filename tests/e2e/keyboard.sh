#!/usr/bin/env bash
# Keyboard: where Space rolls and where it does not, and the Tab order.
source "$(dirname "$0")/lib.sh"

start_app
expect_eq "focus right after start" "$(probe focus)" 0

# Nothing has the focus yet: Space rolls at once.
xdotool key space
wait_roll_done 1
check_line "$(top_line)" "An unspoken question"

# In the question box Space is a character like any other.
clear_question
xdotool type --delay 20 "a b"
wait_probe 20 "a b" text "$ID_QUESTION"
expect_no_roll "typing 'a b' into the question box" 1

# Tab and Shift+Tab cycle question box, roll button, sound button; the history
# box is no stop.
for step in "Tab $ID_ROLL" "Tab $ID_SOUND" "Tab $ID_QUESTION" \
            "shift+Tab $ID_SOUND" "shift+Tab $ID_ROLL" "shift+Tab $ID_QUESTION"; do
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
# A roll disables the roll button; if it had the focus, nothing has it now.
focus_left_by_roll() { expect_eq "focus after a roll from the roll button" "$(probe focus)" -1; }
focus_by_click_roll() {
  click_control "$ID_ROLL"
  wait_roll_done $(($(history_count) + 1))
  focus_left_by_roll
}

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
