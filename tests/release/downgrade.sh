#!/usr/bin/env bash
# This version's MSI over the next one's is refused, saying why, and changes
# nothing.
source "$(dirname "$0")/lib.sh"
begin_wine
install_msi "$(file_of "$DIST_NEXT" -win64.msi)"
snapshot newer
# With its basic interface, so that the refusal shows as a box to read.
"$WINE" msiexec /i "$(win_path "$(file_of "$DIST" -win64.msi)")" /qb >>"$WORK/msiexec.txt" 2>&1 &
pid=$!
t=0
until box="$(probe box ok)" && [ "$box" != "no box" ]; do
  kill -0 "$pid" 2>/dev/null || break
  [ "$t" -lt 300 ] || { end_child "$pid" 2; fail "no message within 30 s"; }
  sleep 0.1
  t=$((t + 1))
done
wait "$pid"
rc=$?
"$WINESERVER" -w
echo "msiexec ended with $rc; it said: $box"
[ "$rc" = 67 ] || [ "$rc" = 1603 ] || fail "the older MSI was not refused (status $rc, not 1603)"
case "$box" in
  *"A newer version of $TITLE is already installed."*) ;;
  *) fail "the refusal does not say why: '$box'" ;;
esac
snapshot after
changed="$(prefix_diff newer after)"
[ -z "$changed" ] || fail "the refused downgrade changed the prefix:"$'\n'"$changed"
expect_eq "the entry's version" "$(entries | cut -f3)" "$NEXT_VERSION"
echo "downgrade: refused, nothing changed"
