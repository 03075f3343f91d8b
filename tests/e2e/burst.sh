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

# A picture's part by geometry, as a file name ImageMagick reads.
part() { echo "$1[$2]"; }
same() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]; }
# Pixels of the window's background colour (as its top left corner shows it at
# rest): where the frame shows through.
background_pixels() {
  local size unlike
  size=${2%%+*}
  unlike=$(compare -metric AE "$1" -size "$size" "xc:$BACKGROUND" null: 2>&1)
  echo $(( ${size%x*} * ${size#*x} - ${unlike%% *} ))
}

# The looks a control may have while a roll runs: the roll button enabled (the
# picture that catches the start or the end) and disabled; the history box
# before the roll's line and after it.
client_shot rest-0
BACKGROUND=$(identify -format '%[pixel:p{1,1}]' "$OUT_DIR/rest-0.png")
probe enable "$ID_ROLL" 0
client_shot roll-disabled
probe enable "$ID_ROLL" 1
same "$(part "$OUT_DIR/roll-disabled.png" "${GEOMETRY[$ID_ROLL]}")" \
  "$(part "$OUT_DIR/rest-0.png" "${GEOMETRY[$ID_ROLL]}")" &&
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
  for k in $(seq "$n"); do
    shot="$OUT_DIR/burst-$roll-$k.png"
    [ -f "$shot" ] || continue
    pictures=$((pictures + 1))
    for id in "$ID_ROLL" "$ID_SOUND" "$ID_HISTORY"; do
      g=${GEOMETRY[$id]}
      case "$id" in
        "$ID_ROLL") looks=(roll-disabled rest-0) ;;
        "$ID_SOUND") looks=(rest-0) ;;
        *) looks=(rest-$((roll - 1)) rest-$roll) ;;
      esac
      ok=0
      for look in "${looks[@]}"; do
        same "$(part "$shot" "$g")" "$(part "$OUT_DIR/$look.png" "$g")" && ok=1 && break
      done
      # A control caught while it paints its own change (the roll button
      # greyed or back, the history box taking its line) is neither look, but
      # the frame never shows through it.
      if [ "$ok" = 0 ]; then
        shows=$(background_pixels "$(part "$shot" "$g")" "$g")
        most=$(background_pixels "$(part "$OUT_DIR/${looks[0]}.png" "$g")" "$g")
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
[ "$pictures" -ge $((ROLLS * 3)) ] || fail "only $pictures pictures in $ROLLS rolls: too few to judge"
[ "${#missing[@]}" = 0 ] ||
  fail "${#missing[@]} controls not shown as themselves in $pictures pictures (in $OUT_DIR):"$'\n'"$(printf '  %s\n' "${missing[@]}")"
echo "$pictures pictures in $ROLLS rolls: the roll button, the sound button and the history box in every one"
[ "${#repainting[@]}" = 0 ] || printf '  caught painting its own change: %s\n' "${repainting[@]}"
close_app
expect_eq "exit code" "$EXIT_CODE" 0
