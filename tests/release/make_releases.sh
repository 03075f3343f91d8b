#!/usr/bin/env bash
# The releases the other release tests read: this tree's version in dist/, the
# next patch version in dist-next/, each from a repository of its own, with one
# base address; and the Wine prefix each Windows test starts from a copy of.
source "$(dirname "$0")/lib.sh"
rm -rf "$OUT"
mkdir -p "$OUT"
BASE="https://downloads.example.org/kestrane-oracle"
echo "$BASE" >"$OUT/base"

make_repo "$OUT/repo"
"$OUT/repo/scripts/release.sh" --base "$BASE" --out "$DIST" || fail "release.sh of $VERSION failed"
make_repo "$OUT/repo-next" "$NEXT_VERSION"
"$OUT/repo-next/scripts/release.sh" --base "$BASE" --out "$DIST_NEXT" || fail "release.sh of $NEXT_VERSION failed"

export WINEPREFIX="$OUT/prefix-template"
"$WINE" wineboot -i >/dev/null 2>&1
"$WINESERVER" -w
[ -f "$WINEPREFIX/system.reg" ] || fail "wineboot made no prefix in $WINEPREFIX"
# Wine's own files, the same bytes in every prefix: links to the tests' prefix's.
share_wine_files "$WIN_DIR/wineprefix"
echo "releases of $VERSION and $NEXT_VERSION, and a Wine prefix, in $OUT"
