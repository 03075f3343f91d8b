#!/usr/bin/env bash
# The next version's MSI over this one's: one entry is left, of the new
# version, with the new executable where the old one was.
source "$(dirname "$0")/lib.sh"
begin_wine
install_msi "$(file_of "$DIST" -win64.msi)"
snapshot old
install_msi "$(file_of "$DIST_NEXT" -win64.msi)"
snapshot new
listed="$(entries)"
echo "uninstall entries after the upgrade:"
echo "$listed"
expect_eq "uninstall entries" "$(grep -c . <<<"$listed")" 1
expect_eq "the entry's version" "$(cut -f3 <<<"$listed")" "$NEXT_VERSION"
unzip -p "$(file_of "$DIST_NEXT" -win64.zip)" '*/KestraneOracle.exe' | cmp -s - "$INSTALL_DIR/KestraneOracle.exe" ||
  fail "the executable after the upgrade is not $NEXT_VERSION's"
[ -f "$SHORTCUT" ] || fail "no shortcut after the upgrade"
echo "what the upgrade changed:"
prefix_diff old new
run_and_roll "$INSTALLED_EXE"
echo "upgrade: ok"
