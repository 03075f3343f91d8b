#!/usr/bin/env bash
# The MSI installs for the user alone: the executable in
# %LOCALAPPDATA%\Programs\Kestrane Oracle, the Start menu's shortcut to it with
# the program's icon, one uninstall entry (name, version, publisher, icon); the
# program installed starts and rolls.
source "$(dirname "$0")/lib.sh"
begin_wine
msi="$(file_of "$DIST" -win64.msi)"
snapshot before
install_msi "$msi"
snapshot installed

[ -f "$INSTALL_DIR/KestraneOracle.exe" ] || fail "no executable at $INSTALL_DIR"
unzip -p "$(file_of "$DIST" -win64.zip)" '*/KestraneOracle.exe' | cmp -s - "$INSTALL_DIR/KestraneOracle.exe" ||
  fail "the installed executable is not the release's"
[ -f "$SHORTCUT" ] || fail "no shortcut in the Start menu: $(ls "${SHORTCUT%/*}" 2>&1 | tr '\n' ' ')"
link="$("${STATE[@]}" lnk "$SHORTCUT")" || fail "unreadable shortcut"
echo "$link"
expect_eq "the shortcut's target" "$(sed -n 's/^target //p' <<<"$link")" "$INSTALLED_EXE"
icon="$(sed -n 's/^icon //p' <<<"$link" | sed 's/,[0-9-]*$//; s/ *$//')"
[ -n "$icon" ] || fail "the shortcut names no icon"
icon_file="$WINEPREFIX/drive_c/${icon#C:\\}"
icon_file="${icon_file//\\//}"
cmp -s "$icon_file" "$ROOT/res/kestrane.ico" || fail "the shortcut's icon $icon is not the program's"

# Wine writes the entry of a per-user install under HKLM; Windows under HKCU.
listed="$(entries)"
echo "uninstall entries (hive, product code, version, publisher, icon):"
echo "$listed"
expect_eq "uninstall entries" "$(grep -c . <<<"$listed")" 1
IFS=$'\t' read -r hive code version publisher entry_icon <<<"$listed"
echo "Wine wrote the uninstall entry under $hive"
expect_eq "the entry's version" "$version" "$VERSION"
expect_eq "the entry's publisher" "$publisher" "The Kestrane D20 Oracle developers"
expect_eq "the entry's product code" "$code" "$(python3 "$ROOT/packaging/release.py" codes "$VERSION" | cut -d' ' -f1)"
[ -n "$entry_icon" ] || fail "the entry has no icon"
entry_icon="$WINEPREFIX/drive_c/${entry_icon#C:\\}"
cmp -s "${entry_icon//\\//}" "$ROOT/res/kestrane.ico" || fail "the entry's icon is not the program's"

echo "what the install added to the prefix:"
prefix_diff before installed
run_and_roll "$INSTALLED_EXE"
echo "install: ok"
