#!/usr/bin/env bash
# A second repository of the same tree, in another folder (longer, with spaces),
# released two days later by the clock: every file of dist/ is the same, byte
# for byte, as release.build's.
source "$(dirname "$0")/lib.sh"
rm -rf "$WORK"
repo="$WORK/a second place, further down/kestrane oracle"
make_repo "$repo"
faketime -f "+2d" "$repo/scripts/release.sh" --base "$(cat "$OUT/base")" --out "$WORK/dist" ||
  fail "release.sh in $repo failed"
echo "first:  $DIST"
echo "second: $WORK/dist (clock two days on: $(faketime -f "+2d" date -u '+%F %T'))"
(cd "$DIST" && find . -type f | sort) >"$WORK/first.txt"
(cd "$WORK/dist" && find . -type f | sort) >"$WORK/second.txt"
cmp -s "$WORK/first.txt" "$WORK/second.txt" || fail "the two releases hold other files:"$'\n'"$(diff "$WORK/first.txt" "$WORK/second.txt")"
differ=0
while read -r f; do
  if cmp -s "$DIST/$f" "$WORK/dist/$f"; then
    printf '  same  %8s  %s  %s\n' "$(stat -c %s "$DIST/$f")" "$(sha256sum "$DIST/$f" | cut -c1-16)" "${f#./}"
  else
    printf '  DIFFERENT  %s: %s\n' "${f#./}" "$(cmp "$DIST/$f" "$WORK/dist/$f" 2>&1 | head -1)"
    differ=$((differ + 1))
  fi
done <"$WORK/first.txt"
[ "$differ" = 0 ] || fail "$differ file(s) differ between the two releases"
echo "reproducible: $(grep -c . "$WORK/first.txt") files the same"
