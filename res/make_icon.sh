#!/bin/bash
# Regenerates res/icon/kestrane-<size>.png and res/kestrane.ico from the die
# model, and the web app's install icons beside them. Needs the host g++, cairo
# (libcairo2-dev), DejaVu fonts and icotool; the outputs are committed, so
# building the program itself needs none of it.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SIZES="16 24 32 48 64 128 256"
# Not in the .ico, which stays as it is: the web app's install icons.
WEB_ONLY="kestrane-192 kestrane-512 kestrane-maskable-512"

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

# shellcheck disable=SC2046  # pkg-config prints several words on purpose
g++ -std=c++17 -O2 -Wall -Wextra -I"$ROOT" -o "$WORK/make_icon" \
  "$ROOT/res/icon_gen/make_icon.cpp" "$ROOT/die/model.cpp" "$ROOT/die/view.cpp" "$ROOT/ui/layout.cpp" \
  $(pkg-config --cflags --libs cairo) -lm

mkdir -p "$WORK/png"
"$WORK/make_icon" "$WORK/png"

# Every image stored as PNG, smallest first, so the resource compiler numbers
# them 1 to 7 in size order.
raw=()
for s in $SIZES; do
  raw+=("--raw=$WORK/png/kestrane-$s.png")
done
icotool -c -o "$WORK/kestrane.ico" "${raw[@]}"

mkdir -p "$ROOT/res/icon"
for s in $SIZES; do
  cp "$WORK/png/kestrane-$s.png" "$ROOT/res/icon/kestrane-$s.png"
done
for name in $WEB_ONLY; do
  cp "$WORK/png/$name.png" "$ROOT/res/icon/$name.png"
done
cp "$WORK/kestrane.ico" "$ROOT/res/kestrane.ico"

icotool -l "$ROOT/res/kestrane.ico"
