#!/usr/bin/env bash
# What a player sees during rolls: pictures of the screen in bursts while the
# die tumbles. In every picture the roll button, the sound button and the
# history box show their own pixels, as pictured at rest; a frame copied over
# a control before it paints itself again shows here.
source "$(dirname "$0")/lib.sh"
ROLLS=6
BURST_S=1.6  # a roll lasts 1.26 s, and a busy machine stretches it

start_app
click_stage
dump=$(probe dump)
read -r ox oy <<<"$(sed -n 's/^origin //p' <<<"$dump")"
read -r cw ch <<<"$(sed -n 's/^client //p' <<<"$dump")"
# The three controls' places in the client area, as crop geometries.
declare -A GEOMETRY
for id in "$ID_ROLL" "$ID_SOUND" "$ID_HISTORY"; do
  rect=$(sed -n "s/^control id=$id .*rect=\([-0-9,]*\) .*/\1/p" <<<"$dump")
  IFS=, read -r l t r b <<<"$rect"
  [ -n "${b:-}" ] || fail "no place for control $id in: $dump"
  GEOMETRY[$id]="$((r - l))x$((b - t))+$l+$t"
done
NAMES=([$ID_ROLL]="roll button" [$ID_SOUND]="sound button" [$ID_HISTORY]="history box")

crop() { convert "$1" -crop "$2" +repage "$3"; }
same() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]; }
# Pixels of the window's background colour (as its top left corner shows it at
# rest): where the frame shows through.
background_pixels() {
  convert "$1" -fill black +opaque "$BACKGROUND" -fill white -opaque "$BACKGROUND" \
    -format '%[fx:round(mean*w*h)]' info:
}

# The looks a control may have while a roll runs: the roll button enabled (the
# picture that catches the start or the end) and disabled; the history box
# before the roll's line and after it.
client_shot rest-0
BACKGROUND=$(convert "$OUT_DIR/rest-0.png" -format '%[pixel:p{1,1}]' info:)
probe enable "$ID_ROLL" 0
client_shot roll-disabled
probe enable "$ID_ROLL" 1
crop "$OUT_DIR/roll-disabled.png" "${GEOMETRY[$ID_ROLL]}" "$OUT_DIR/ref-$ID_ROLL-disabled.png"
for id in "$ID_ROLL" "$ID_SOUND" "$ID_HISTORY"; do
  crop "$OUT_DIR/rest-0.png" "${GEOMETRY[$id]}" "$OUT_DIR/ref-$id-rest-0.png"
done
same "$OUT_DIR/ref-$ID_ROLL-disabled.png" "$OUT_DIR/ref-$ID_ROLL-rest-0.png" &&
  fail "the roll button looks the same disabled: the check could not tell"

pictures=0
missing=()
repainting=()
for roll in $(seq "$ROLLS"); do
  rm -f "$OUT_DIR"/burst-"$roll"-*.png
  xdotool key space
  end=$(awk -v t="$EPOCHREALTIME" -v d="$BURST_S" 'BEGIN { printf "%.3f", t + d }')
  n=0
  while awk -v t="$EPOCHREALTIME" -v e="$end" 'BEGIN { exit !(t < e) }'; do
    n=$((n + 1))
    import -window root -crop "${cw}x$ch+$ox+$oy" +repage "$OUT_DIR/burst-$roll-$n.png" 2>/dev/null
  done
  wait_roll_done "$roll"
  client_shot "rest-$roll"
  crop "$OUT_DIR/rest-$roll.png" "${GEOMETRY[$ID_HISTORY]}" "$OUT_DIR/ref-$ID_HISTORY-rest-$roll.png"
  for k in $(seq "$n"); do
    shot="$OUT_DIR/burst-$roll-$k.png"
    [ -f "$shot" ] || continue
    pictures=$((pictures + 1))
    for id in "$ID_ROLL" "$ID_SOUND" "$ID_HISTORY"; do
      crop "$shot" "${GEOMETRY[$id]}" "$OUT_DIR/part.png"
      case "$id" in
        "$ID_ROLL") looks=(ref-$id-disabled ref-$id-rest-0) ;;
        "$ID_SOUND") looks=(ref-$id-rest-0) ;;
        *) looks=(ref-$id-rest-$((roll - 1)) ref-$id-rest-$roll) ;;
      esac
      ok=0
      for look in "${looks[@]}"; do same "$OUT_DIR/part.png" "$OUT_DIR/$look.png" && ok=1 && break; done
      # A control caught while it paints its own change (the roll button
      # greyed or back, the history box taking its line) is neither look, but
      # the frame never shows through it.
      if [ "$ok" = 0 ]; then
        shows=$(background_pixels "$OUT_DIR/part.png")
        most=$(background_pixels "$OUT_DIR/${looks[0]}.png")
        if [ "$shows" -le "$most" ]; then
          ok=1
          repainting+=("burst-$roll-$k.png: the ${NAMES[$id]}")
        else
          missing+=("burst-$roll-$k.png: the ${NAMES[$id]}, $shows pixels of the frame's background")
        fi
      fi
    done
  done
done
rm -f "$OUT_DIR/part.png"
[ "$pictures" -ge $((ROLLS * 3)) ] || fail "only $pictures pictures in $ROLLS rolls: too few to judge"
[ "${#missing[@]}" = 0 ] ||
  fail "${#missing[@]} controls not shown as themselves in $pictures pictures (in $OUT_DIR):"$'\n'"$(printf '  %s\n' "${missing[@]}")"
echo "$pictures pictures in $ROLLS rolls: the roll button, the sound button and the history box in every one"
[ "${#repainting[@]}" = 0 ] || printf '  caught painting its own change: %s\n' "${repainting[@]}"
close_app
expect_eq "exit code" "$EXIT_CODE" 0
