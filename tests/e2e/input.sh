#!/usr/bin/env bash
# Questions of every awkward kind, typed or pasted into the real question box:
# each reaches its history line exactly, and the program survives them all.
source "$(dirname "$0")/lib.sh"
WATCH="$OUT_DIR/input-watch.txt"
SEEN=()  # the newest history line after each roll, oldest first

# Long texts, made of numbered blocks so a cut in the wrong place shows.
LONG240="" LONG300=""
for i in $(seq -w 1 24); do LONG240+="Q$i-678901"; done
for i in $(seq -w 1 30); do LONG300+="P$i-678901"; done

# HOW (type: xdotool types INPUT as it is; paste: INPUT, in the probe's escapes, is
# put on the clipboard and pasted with Ctrl+V; none: the box stays empty), then
# the question EXPECTED in the box and in the history line, in the probe's escapes.
ask() {
  local how="$1" input="$2" expected="$3" n top out
  clear_question
  case "$how" in
    type) xdotool type --delay 2 -- "$input" ;;
    paste) out=$(probe setclip "$input") || fail "could not set the clipboard: $out"
           xdotool key ctrl+v ;;
  esac
  wait_probe 20 "$expected" text "$ID_QUESTION"
  n=$(history_count)
  click_control "$ID_ROLL"
  wait_roll_done $((n + 1))
  top=$(top_line)
  check_line "$top" "${expected:-$UNSPOKEN}"
  SEEN+=("$top")
  alive || fail "the program is gone after the question '$input'"
  echo "$how '${input:0:40}': $top" | cut -c1-150
}

start_app
ask none  ""                                ""
ask type  "${LONG240}XYZ"                   "$LONG240"          # the 241st character is refused
ask paste "$LONG300"                        "${LONG300:0:240}"  # cut to the limit
ask paste "${LONG240:0:239}\\uD83C\\uDFB2"  "${LONG240:0:239}\\uD83C"  # the limit splits a surrogate pair
ask type  "%s%n%x%ls%d%%"                   "%s%n%x%ls%d%%"
ask type  'C:\dir |   | 50\% '              'C:\\dir |   | 50\\% '
ask paste 'a\tb'                            'a\u0009b'
ask paste 'x\u0001y\u001Bz\u007F'           'x\u0001y\u001Bz\u007F'
ask paste 'first\r\nsecond'                 'first'            # a single-line box keeps the first line
ask paste '\u05DE\u05D4 \u05D4\u05EA\u05E9\u05D5\u05D1\u05D4?' '\u05DE\u05D4 \u05D4\u05EA\u05E9\u05D5\u05D1\u05D4?'
ask paste '\u0647\u0644 \u0633\u0623\u0641\u0648\u0632\u061F' '\u0647\u0644 \u0633\u0623\u0641\u0648\u0632\u061F'
ask paste 'Is \u05E9\u05DC\u05D5\u05DD 42 ok?'  'Is \u05E9\u05DC\u05D5\u05DD 42 ok?'
ask paste '\uD83C\uDFB2 roll \uD834\uDD1E'  '\uD83C\uDFB2 roll \uD834\uDD1E'
# Lone surrogates at both ends of both ranges, beside their neighbours outside
# them, and the pairs of the ends: the Windows program keeps them all as they are.
ask paste 'a\uD7FFb\uD800c\uDBFFd\uDC00e\uDFFFf\uE000' 'a\uD7FFb\uD800c\uDBFFd\uDC00e\uDFFFf\uE000'
ask paste '\uD800\uDC00 \uDBFF\uDFFF \uDFFF\uD800' '\uD800\uDC00 \uDBFF\uDFFF \uDFFF\uD800'
ask type  "   "                             "   "

# The question is taken when the roll starts: what is typed during the roll
# waits for the next one. The typing is sent in the same stream of input as the
# click, so it reaches the box before the roll's timer can end it, and the watch
# sees the box hold the whole text when the roll ends.
clear_question
xdotool type --delay 2 "before"
wait_probe 20 "before" text "$ID_QUESTION"
n=$(history_count)
read -r roll_x roll_y <<<"$(centre_of "$ID_ROLL")"
read -r box_x box_y <<<"$(centre_of "$ID_QUESTION")"
start_watch "$WATCH" 10000 1000 question
xdotool mousemove "$roll_x" "$roll_y" click 1 mousemove "$box_x" "$box_y" click 1 key End type " after"
finish_watch
check_watch "$WATCH"
expect_eq "rolls from one click" "$ROLLS" 1
expect_eq "question box when the roll ended" "${ROLL_ASKED[0]}" "before after"
check_line "${ROLL_TOPS[0]}" "before"
SEEN+=("${ROLL_TOPS[0]}")
click_control "$ID_ROLL"
wait_roll_done $((n + 2))
check_line "$(top_line)" "before after"
SEEN+=("$(top_line)")
echo "typed during a roll: reached the next roll only"

# All lines, newest first, each with CR LF, and nothing else.
want=""
for ((i = ${#SEEN[@]} - 1; i >= 0; i--)); do want+="${SEEN[$i]}\\r\\n"; done
expect_eq "whole history" "$(history_text)" "$want"

close_app
expect_eq "exit code" "$EXIT_CODE" 0
echo "input: ok"
