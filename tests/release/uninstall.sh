#!/usr/bin/env bash
# Uninstalling, with the command the uninstall entry gives, removes the files,
# the folder, the shortcut and every registry entry of the program: the prefix
# after is compared with the prefix before the install, and what is left listed.
source "$(dirname "$0")/lib.sh"
begin_wine
snapshot before
install_msi "$(file_of "$DIST" -win64.msi)"
code="$(entries | cut -f2)"
[ -n "$code" ] || fail "no uninstall entry after the install"
msiexec /x "$code" /qn || fail "msiexec /x $code /qn ended with $?"
snapshot after
[ -z "$(entries)" ] || fail "an uninstall entry is left: $(entries)"
[ ! -e "$INSTALL_DIR" ] || fail "left: $INSTALL_DIR: $(ls -A "$INSTALL_DIR" | tr '\n' ' ')"
[ ! -e "$SHORTCUT" ] || fail "left: the shortcut"
left="$(prefix_diff before after)"
echo "the prefix after the uninstall, against the prefix before the install:"
echo "${left:-(no difference)}"
# Ours: anything that names the program, its codes or its folder; and any file.
upgrade="$(sed -n 's/.*UpgradeCode="\([^"]*\)".*/\1/p' "$ROOT/packaging/oracle.wxs.in")"
packed() { "${STATE[@]}" pack "$1"; }
bare="$(tr -d '{}' <<<"$code")"
ours="$(grep -iE -e "kestrane" -e "$bare" -e "$(packed "$code")" -e "$upgrade" -e "$(packed "$upgrade")" -e '^[+~] file ' <<<"$left")"
[ -z "$ours" ] || fail "the uninstall left the program's own:"$'\n'"$ours"
echo "uninstall: nothing of the program left"
