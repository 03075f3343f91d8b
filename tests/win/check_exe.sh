#!/usr/bin/env bash
# The executable is PE32+ x86-64 for the GUI subsystem and imports exactly the
# DLLs it needs, so that a new dependency (or a lost one) is seen.
set -euo pipefail
exe="$1"
dump=$(x86_64-w64-mingw32-objdump -p "$exe")
grep -q '^Magic[[:space:]]*020b' <<<"$dump" || { echo "not PE32+"; exit 1; }
grep -q 'file format pei-x86-64' <<<"$dump" || { echo "not x86-64"; exit 1; }
grep -qE '^Subsystem[[:space:]]+00000002' <<<"$dump" || { echo "not the GUI subsystem"; exit 1; }
dlls=$(grep 'DLL Name:' <<<"$dump" | awk '{print tolower($3)}' | sort -u | tr '\n' ' ')
echo "imports: $dlls"
expected="bcrypt.dll gdi32.dll kernel32.dll msvcrt.dll ole32.dll user32.dll "
[ "$dlls" = "$expected" ] || { echo "expected imports: $expected"; exit 1; }
echo "PE32+ x86-64 GUI, $(stat -c %s "$exe") bytes"
