#!/usr/bin/env bash
# The frame: dragging it (and maximise, restore, minimise and restore) lays the
# four controls out for the new client size and repaints the whole client area:
# each time, what is on screen is compared with a frame painted afresh at that
# size. It never gets below its smallest size; closing in the middle of a roll
# still exits with 0.
source "$(dirname "$0")/lib.sh"
WATCH="$OUT_DIR/window-watch.txt"

# Waits until the controls are where the core's layout puts them for the current
# client size (the window's new rectangle can show before its controls have
# moved), and until the bottom right corner of the client area (new ground after
# growing) is painted.
check_layout() {
  local what="$1" dump w h ox oy id want got bad end
  end=$(( $(now_ms) + 10000 ))
  while :; do
    dump=$(probe dump)
    read -r w h <<<"$(sed -n 's/^client //p' <<<"$dump")"
    read -r ox oy <<<"$(sed -n 's/^origin //p' <<<"$dump")"
    bad=""
    while read -r id want; do
      got=$(sed -n "s/^control id=$id .* rect=\([-0-9,]*\) .*/\1/p" <<<"$dump")
      [ "$got" = "$want" ] || bad+="control $id at '$got', expected '$want'; "
    done <<<"$(probe layout "$w" "$h")"
    [ -z "$bad" ] && [ "$(pixel $((ox + w - 3)) $((oy + h - 3)))" = "$GROUND" ] && return 0
    if [ "$(now_ms)" -gt "$end" ]; then
      [ -n "$bad" ] && fail "$what, client $w x $h: $bad"
      fail "$what: the client's bottom right corner is $(pixel $((ox + w - 3)) $((oy + h - 3))), not the background $GROUND"
    fi
    sleep 0.1
  done
}

# Waits until the window rectangle (screen) is WANT, "l t r b", to a pixel: Wine
# places an edge dragged at the top or left one pixel off where it stops it.
# Then the frame must not be below the minimum size.
wait_rect() {
  local want="$1" what="$2" end got wl wt wr wb gl gt gr gb
  read -r wl wt wr wb <<<"$want"
  end=$(( $(now_ms) + 5000 ))
  while :; do
    got=$(probe where 0)
    read -r gl gt gr gb <<<"$got"
    if [ $(( (gl - wl) ** 2 <= 1 && (gt - wt) ** 2 <= 1 && (gr - wr) ** 2 <= 1 && (gb - wb) ** 2 <= 1 )) = 1 ]; then
      break
    fi
    [ "$(now_ms)" -gt "$end" ] && fail "$what: window at $got, expected $want"
    sleep 0.05
  done
  [ $((gr - gl)) -ge $MIN_W ] && [ $((gb - gt)) -ge $MIN_H ] ||
    fail "$what: the frame is $((gr - gl)) x $((gb - gt)), below $MIN_W x $MIN_H"
}

start_app
read -r l t r b <<<"$(probe where 0)"
expect_eq "initial window size" "$((r - l)) x $((b - t))" "$WINDOW_W x $WINDOW_H"
check_layout "at start"

# Drags: which part of the frame, by how much. Where the pointer goes below the
# minimum, the frame stops at its smallest size and the opposite edges stay put.
for drag_case in "corner 282 160" "corner -900 -800" "right 140 0" "bottom 0 250" \
                 "right -400 0" "topleft 500 500"; do
  read -r part dx dy <<<"$drag_case"
  read -r l t r b <<<"$(probe where 0)"
  case "$part" in
    corner) x=$((r - 2)) y=$((b - 2)) ;;
    right) x=$((r - 2)) y=$(((t + b) / 2)) ;;
    bottom) x=$(((l + r) / 2)) y=$((b - 2)) ;;
    topleft) x=$((l + 2)) y=$((t + 2)) ;;
  esac
  nl=$l nt=$t nr=$r nb=$b
  case "$part" in
    corner|right) nr=$((r + dx)); [ $((nr - l)) -lt $MIN_W ] && nr=$((l + MIN_W)) ;;
  esac
  case "$part" in
    corner|bottom) nb=$((b + dy)); [ $((nb - t)) -lt $MIN_H ] && nb=$((t + MIN_H)) ;;
  esac
  if [ "$part" = topleft ]; then
    nl=$((l + dx)) nt=$((t + dy))
    [ $((r - nl)) -lt $MIN_W ] && nl=$((r - MIN_W))
    [ $((b - nt)) -lt $MIN_H ] && nt=$((b - MIN_H))
  fi
  drag "$x" "$y" $((x + dx)) $((y + dy))
  wait_rect "$nl $nt $nr $nb" "drag of the $part by $dx,$dy"
  check_layout "after dragging the $part by $dx,$dy"
  expect_fresh_frame "after dragging the $part by $dx,$dy" "window-$part-$dx-$dy"
  read -r l t r b <<<"$(probe where 0)"
  echo "drag $part by $dx,$dy: $((r - l)) x $((b - t)) at $l,$t, laid out"
done

# Maximise and restore from the window menu.
before=$(probe where 0)
xdotool key alt+space
wait_probe 20 1 menu
xdotool key x
end=$(( $(now_ms) + 5000 ))
until [ "$(probe where 0)" != "$before" ]; do
  [ "$(now_ms)" -gt "$end" ] && fail "the window did not maximise"
  sleep 0.05
done
check_layout "maximised"
expect_fresh_frame "maximised" window-maximised
read -r w h <<<"$(probe dump | sed -n 's/^client //p')"
[ "$w" -gt 1500 ] && [ "$h" -gt 1000 ] || fail "maximised client is only $w x $h"
xdotool key alt+space
wait_probe 20 1 menu
xdotool key r
wait_rect "$before" "restore"
check_layout "restored"
expect_fresh_frame "restored" window-restored
echo "maximise (client $w x $h) and restore: laid out, whole frames"

# Minimise from the window menu, then restore as the task bar does.
xdotool key alt+space
wait_probe 20 1 menu
xdotool key n
wait_probe 20 1 iconic
probe restore
wait_probe 20 0 iconic
wait_rect "$before" "restore after minimising"
check_layout "restored after minimising"
expect_fresh_frame "restored after minimising" window-unminimised
echo "minimise and restore: laid out, whole frame"

# Alt+F4 in the middle of a roll: the window goes before the roll ends, and the
# exit code is 0. The key goes once the watch has seen the roll start.
start_watch "$WATCH" 8000
click_control "$ID_ROLL"
wait_watch "$WATCH" 0 1
close_app
finish_watch
check_watch "$WATCH"
[ -n "$WATCH_GONE" ] || fail "the watch never saw the window go"
expect_eq "rolls finished before the window went" "$ROLLS" 0
grep -q ' enabled=0 ' "$WATCH" || fail "no roll was running at the close:"$'\n'"$(cat "$WATCH")"
expect_eq "exit code after closing during a roll" "$EXIT_CODE" 0
echo "window: ok"
