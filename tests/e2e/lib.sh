# Starting, driving and reading the real executable under Wine on the virtual screen.
# Needs: EXE, PROBE, WINE_RUN, OUT_DIR set by the caller.
set -uo pipefail
# The screen's size and end_child, as the test run itself has them.
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/common.sh"

# Only on the screen the test run started for itself (scripts/test.sh names it
# and its Xvfb's id): never on a desktop or a server someone else runs.
read -r OWN_DISPLAY OWN_XVFB_PID <<<"${KESTRANE_TEST_SCREEN:-}"
if [ -z "${OWN_XVFB_PID:-}" ] || [ "${DISPLAY:-}" != "$OWN_DISPLAY" ]; then
  echo "end-to-end tests need the virtual screen of the test run: run them through scripts/test.sh"
  exit 77
fi
if [ "$(cat "/proc/$OWN_XVFB_PID/comm" 2>/dev/null)" != Xvfb ]; then
  echo "FAIL: the test run's Xvfb (pid $OWN_XVFB_PID, $DISPLAY) is gone"
  exit 1
fi
mkdir -p "$OUT_DIR"
# The probe reads only windows of this executable: the Win32 tests, which may run
# at the same time, make windows of the same class.
export ORACLE_EXE_NAME="${EXE##*/}"

# Every way out (fail, an error under set -u, any exit, a signal) ends the
# oracle and the watcher this script started, so the next script starts clean:
# each by its id (a Wine process is the Windows program itself), KILL after 2 s.
# CTest's timeout kills with KILL, which no trap sees; it ends the script's
# children itself.
cleanup() {
  local rc=$?
  [ -n "${WATCH_PID:-}" ] && end_child "$WATCH_PID" 2
  [ -n "${APP_PID:-}" ] && end_child "$APP_PID" 2
  WATCH_PID="" APP_PID=""
  return "$rc"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

fail() {
  echo "FAIL: $*"
  exit 1
}
# A probe that fails to run under Wine (it happens on a busy machine) prints
# nothing and ends with an error: run it again, up to three times in all, and
# say so in the test's output (and in probe-failures.txt) with what it said,
# so that a retry is never silent. Output and status are the probe's own otherwise.
probe() {
  local out rc try err="$OUT_DIR/probe-stderr.$$"
  for try in 1 2 3; do
    out=$("$WINE_RUN" "$PROBE" "$@" 2>"$err"; echo "x$?")
    rc="${out##*x}"
    out="${out%x*}"
    [ -n "$out" ] || [ "$rc" = 0 ] && break
    echo "probe $* printed nothing and ended with status $rc (try $try of 3); its errors: $(head -c 300 "$err" | tr '\n' ' ')" >&2
    { echo "$(date '+%F %T') ${0##*/}: probe $* printed nothing, status $rc (try $try):"; cat "$err"; } \
      >>"$OUT_DIR/probe-failures.txt"
  done
  rm -f "$err"
  printf '%s' "$out" | tr -d '\r'
  return "$rc"
}

# The control ids, as the program defines them: the question box, the roll and
# sound buttons and the history box.
read -r ID_QUESTION ID_ROLL ID_SOUND ID_HISTORY <<<"$(probe ids)"
[ -n "${ID_HISTORY:-}" ] || fail "the probe named no control ids"
# The core's values, as the program has them: the history's capacity and its
# placeholder (as the probe prints texts), the ground as r,g,b, the window's
# first and smallest outer sizes.
CORE=$(probe core)
core_value() { sed -n "s/^$1 //p" <<<"$CORE"; }
HISTORY_CAPACITY=$(core_value capacity)
HISTORY_PLACEHOLDER=$(core_value placeholder)
GROUND=$(core_value background)
read -r WINDOW_W WINDOW_H <<<"$(core_value window)"
read -r MIN_W MIN_H <<<"$(core_value smallest)"
[ -n "$HISTORY_CAPACITY" ] && [ -n "$HISTORY_PLACEHOLDER" ] && [ -n "$GROUND" ] && [ -n "${WINDOW_H:-}" ] &&
  [ -n "${MIN_H:-}" ] || fail "the probe did not name the core's values: $CORE"

start_app() {
  # A window left over from another run would answer the probe in place of ours.
  [ "$(probe focus)" = "no window" ] || fail "an oracle window is already open before the start"
  # exec, so that APP_PID is the program itself; its output stays out of CTest's pipe.
  WINE_RUN_EXEC=1 "$WINE_RUN" "$EXE" >>"$OUT_DIR/app-output.txt" 2>&1 &
  APP_PID=$!
  [ "$(probe wait 30000)" = "ok" ] || fail "the window did not appear"
  # The virtual desktop is one X window: keys go to it, and it hands them to the active window.
  local desk
  desk=$(xdotool search --name "Wine desktop" 2>/dev/null | head -1)
  [ -n "$desk" ] && xdotool windowfocus --sync "$desk" 2>/dev/null
  # Active, with nothing inside it focused: what every script starts from.
  wait_probe 20 0 focus
}

history_text() { probe text "$ID_HISTORY"; }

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

# Saves the window's client area as it is on screen now to $OUT_DIR/NAME.png,
# once two captures 0.3 s apart agree (nothing is still being painted).
client_shot() {
  local name="$1" dump w h ox oy t
  dump=$(probe dump)
  read -r w h <<<"$(sed -n 's/^client //p' <<<"$dump")"
  read -r ox oy <<<"$(sed -n 's/^origin //p' <<<"$dump")"
  for t in 1 2 3 4 5 6 7 8 9 10; do
    import -window root -crop "${w}x$h+$ox+$oy" +repage "$OUT_DIR/$name.png" 2>/dev/null &&
      [ -f "$OUT_DIR/$name.prev.png" ] &&
      [ "$(compare -metric AE "$OUT_DIR/$name.png" "$OUT_DIR/$name.prev.png" null: 2>&1)" = 0 ] && break
    mv -f "$OUT_DIR/$name.png" "$OUT_DIR/$name.prev.png" 2>/dev/null
    sleep 0.3
  done
  rm -f "$OUT_DIR/$name.prev.png"
  [ -f "$OUT_DIR/$name.png" ] || fail "no picture of the client area for $name"
}

# The client area as the program left it must be the frame it paints afresh at
# this size, control by control and pixel by pixel: a resize or show that leaves
# a stale frame shows here. Keeps both pictures, NAME.png and NAME-fresh.png.
expect_fresh_frame() {
  local what="$1" name="$2" differ
  client_shot "$name"
  probe repaint
  client_shot "$name-fresh"
  differ=$(compare -metric AE "$OUT_DIR/$name.png" "$OUT_DIR/$name-fresh.png" null: 2>&1)
  [ "$differ" = 0 ] || fail "$what: $differ pixels of the client area differ from a fresh frame (see $OUT_DIR/$name.png and $name-fresh.png)"
}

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

# ---- helpers for the longer scripts ----

now_ms() { local t=${EPOCHREALTIME//[.,]/}; echo $((t / 1000)); }

expect_eq() { [ "$2" = "$3" ] || fail "$1: got '$2', expected '$3'"; }

# Polls `probe ARGS...` until it prints WANT; fails after SECONDS.
wait_probe() {
  local seconds="$1" want="$2" got end
  shift 2
  end=$(( $(now_ms) + seconds * 1000 ))
  while :; do
    got=$(probe "$@")
    [ "$got" = "$want" ] && return 0
    [ "$(now_ms)" -gt "$end" ] && fail "probe $* printed '$got', not '$want', for $seconds s"
    sleep 0.05
  done
}

alive() { kill -0 "$APP_PID" 2>/dev/null && [ "$(probe focus)" != "no window" ]; }

history_count() { probe lines "$ID_HISTORY" | wc -l; }
# A busy machine can make one read come back empty: read until there is a line.
top_line() {
  local line end=$(( $(now_ms) + 5000 ))
  while :; do
    line=$(probe lines "$ID_HISTORY" | head -1)
    [ -n "$line" ] || [ "$(now_ms)" -gt "$end" ] && break
    sleep 0.05
  done
  printf '%s\n' "$line"
}

# label_of and check_line: what a history line must say.
source "$(dirname "${BASH_SOURCE[0]}")/lines.sh"

# Screen point at the middle of a control (id 0: of the whole window).
centre_of() {
  local l t r b
  read -r l t r b <<<"$(probe where "$1")"
  echo $(( (l + r) / 2 )) $(( (t + b) / 2 ))
}

click_control() {
  local x y
  read -r x y <<<"$(centre_of "$1")"
  xdotool mousemove "$x" "$y" click 1
  sleep 0.1
}

# Gives the focus to the window itself rather than to a control, as activating
# it does: a click on the desktop beside it, then one on its painted left margin.
click_stage() {
  local l t r b
  read -r l t r b <<<"$(probe where 0)"
  [ "$r" -lt $((SCREEN_W - 10)) ] || fail "no free desktop right of the window"
  xdotool mousemove $((r + 5)) $(( (t + b) / 2 )) click 1
  wait_probe 20 -1 focus
  xdotool mousemove $((l + 20)) $((t + 160)) click 1
  wait_probe 20 0 focus
}

# Empties the question box through the control itself; leaves the focus in it.
clear_question() {
  click_control "$ID_QUESTION"
  wait_probe 20 "$ID_QUESTION" focus
  xdotool key End shift+Home Delete
  wait_probe 20 "" text "$ID_QUESTION"
}

# Fails at once, naming it, if the oracle shows a message box: a draw that
# fails (a wrong argument to the system's generator, say) shows its box, and
# a wait for a roll would otherwise run to its end. Looks once a second at most.
BOX_LOOKED=0
fail_on_box() {
  local now box
  now=$(now_ms)
  [ $((now - BOX_LOOKED)) -ge 1000 ] || return 0
  BOX_LOOKED=$now
  box=$(probe box)
  [ "$box" = "no box" ] || fail "the oracle shows a message box: $box"
}

# Waits until roll number N (history count N, capped at the capacity) has
# finished and the roll button is enabled again. Once the history is full the
# count no longer moves: wait for the roll to start first.
wait_roll_done() {
  local want="$1" seconds="${2:-20}" end
  [ "$want" -gt "$HISTORY_CAPACITY" ] && want=$HISTORY_CAPACITY
  end=$(( $(now_ms) + seconds * 1000 ))
  until [ "$(history_count)" = "$want" ] && [ "$(probe enabled "$ID_ROLL")" = 1 ]; do
    [ "$(now_ms)" -gt "$end" ] && fail "roll $1 did not finish within $seconds s; history: $(history_text)"
    fail_on_box
    sleep 0.05
  done
}

# Starts `probe watch MS [QUIET [question]]` in the background into FILE and
# returns once it has taken its first sample, so an action right after it is
# seen from the start.
start_watch() {
  local file="$1"
  shift
  : >"$file"
  # Straight to the file: a pipe through tr would hold the lines back until the end.
  WINE_RUN_EXEC=1 "$WINE_RUN" "$PROBE" watch "$@" >"$file" 2>/dev/null &
  WATCH_PID=$!
  local end=$(( $(now_ms) + 20000 ))
  until grep -q ' enabled=' "$file"; do
    [ "$(now_ms)" -gt "$end" ] && fail "the watching probe did not start"
    sleep 0.02
  done
}
finish_watch() { wait "$WATCH_PID"; WATCH_PID=""; }
# Ends a watch started without a limit that ends it in time.
stop_watch() { end_child "$WATCH_PID" 2; WATCH_PID=""; }

# How many rolls the watch in FILE has seen start (STATE 0) or end (STATE 1)
# since its first sample. Every line it prints after a disabled one ends a roll
# (a line is printed only for a change: the button's, or the history's, which
# only a roll's end changes); every disabled line starts one.
watch_count() {
  tr -d '\r' <"$1" | awk -v want="$2" '$2 ~ /^enabled=/ {
    e = substr($2, 9)
    if (seen++) n += (want == 0 ? e == 0 : pe == 0)
    pe = e
  } END { print n + 0 }'
}

# Waits until the watch in FILE has seen COUNT rolls start (STATE 0) or end
# (STATE 1): the watch samples every few milliseconds from before the action,
# so none is missed however late this looks.
wait_watch() {
  local file="$1" state="$2" count="$3" seconds="${4:-20}" end what=ended
  [ "$state" = 0 ] && what=started
  end=$(( $(now_ms) + seconds * 1000 ))
  until [ "$(watch_count "$file" "$state")" -ge "$count" ]; do
    [ "$(now_ms)" -gt "$end" ] &&
      fail "the watch saw $(watch_count "$file" "$state") rolls $what, not $count, in $seconds s:"$'\n'"$(cat "$file")"
    fail_on_box
    sleep 0.02
  done
}

# Fails if a roll has started since the history had N lines: read in this order,
# an enabled button and N lines mean that none is running and none has finished.
# A roll starts within the message of the key or click that asks for it, so once
# the effect of an action shows, so would a roll it started.
expect_no_roll() {
  local what="$1" n="$2" enabled lines
  enabled=$(probe enabled "$ID_ROLL")
  lines=$(history_count)
  [ "$enabled" = 1 ] && [ "$lines" = "$n" ] ||
    fail "$what: something rolled (roll button enabled=$enabled, $lines history lines, not $n)"
}

# Drags with the left button from one screen point to another in a few steps,
# as a hand does, so the frame follows the pointer.
drag() {
  local x0="$1" y0="$2" x1="$3" y1="$4"
  xdotool mousemove "$x0" "$y0" sleep 0.1 mousedown 1 sleep 0.1 \
    mousemove $(( (x0 * 2 + x1) / 3 )) $(( (y0 * 2 + y1) / 3 )) sleep 0.05 \
    mousemove $(( (x0 + x1 * 2) / 3 )) $(( (y0 + y1 * 2) / 3 )) sleep 0.05 \
    mousemove "$x1" "$y1" sleep 0.1 mouseup 1
}

# Colour of one screen pixel as "r,g,b".
pixel() {
  import -window root -crop "1x1+$1+$2" txt:- 2>/dev/null |
    sed -n 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2,\3/p' | head -1
}

# Reads a watch FILE and checks that rolls came one at a time: each disables the
# roll button with the history unchanged, then enables it with exactly one line
# more (or a new newest line once the history is full), 1 to 4 s later. A roll
# may also end and let the next start between two samples (a held key waiting):
# the history then changes while the button shows disabled on both sides. Sets
# ROLLS; for each finished roll ROLL_TOPS (the newest line after it), ROLL_MS,
# ROLL_ENDS (when the watch saw it end, in ms since 1970, as now_ms) and
# ROLL_ASKED (the question box at that moment, from a watch with `question`);
# ROLL_STARTS for every roll, finished or not; WATCH_GONE.
check_watch() {
  local file="$1" re='^([0-9]+) enabled=([01]) lines=([0-9]+) top=(.*)$'
  local t e l top prev_e="" prev_l="" prev_top="" start=0 line asked=""
  ROLLS=0 ROLL_TOPS=() ROLL_MS=() ROLL_ENDS=() ROLL_STARTS=() ROLL_ASKED=() WATCH_GONE=""
  while IFS= read -r line; do
    line="${line%$'\r'}"
    if [[ "$line" =~ ^([0-9]+)\ gone$ ]]; then WATCH_GONE="${BASH_REMATCH[1]}"; continue; fi
    if [[ "$line" =~ ^[0-9]+\ question=(.*)$ ]]; then asked="${BASH_REMATCH[1]}"; continue; fi
    [[ "$line" =~ $re ]] || fail "unreadable watch line '$line'"
    [ -z "$WATCH_GONE" ] || fail "the window came back after it was gone"
    t="${BASH_REMATCH[1]}" e="${BASH_REMATCH[2]}" l="${BASH_REMATCH[3]}" top="${BASH_REMATCH[4]}"
    if [ -z "$prev_e" ]; then
      :
    elif [ "$prev_e" = 1 ]; then
      [ "$e" = 0 ] || fail "the history changed while the button stayed enabled:"$'\n'"$(cat "$file")"
      [ "$l" = "$prev_l" ] && [ "$top" = "$prev_top" ] ||
        fail "the history changed without a finished roll:"$'\n'"$(cat "$file")"
    else
      if [ "$l" != $((prev_l + 1)) ] && ! { [ "$l" = "$HISTORY_CAPACITY" ] && [ "$prev_l" = "$HISTORY_CAPACITY" ]; }; then
        fail "one roll changed the history from $prev_l to $l lines:"$'\n'"$(cat "$file")"
      fi
      local ms=$((t - start))
      [ "$ms" -ge 1000 ] && [ "$ms" -le 4000 ] || fail "a roll took $ms ms, not about 1260:"$'\n'"$(cat "$file")"
      ROLLS=$((ROLLS + 1))
      ROLL_TOPS+=("$top")
      ROLL_MS+=("$ms")
      ROLL_ENDS+=("$t")
      ROLL_ASKED+=("$asked")
    fi
    if [ -n "$prev_e" ] && [ "$e" = 0 ]; then
      start="$t"
      ROLL_STARTS+=("$t")
    fi
    prev_e="$e" prev_l="$l" prev_top="$top"
  done <"$file"
  [ -n "$prev_e" ] || fail "the watch saw nothing"
}
