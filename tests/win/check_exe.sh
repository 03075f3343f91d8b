#!/usr/bin/env bash
# The executable is PE32+ x86-64 for the GUI subsystem and imports only Windows' own DLLs.
set -euo pipefail
exe="$1"
dump=$(x86_64-w64-mingw32-objdump -p "$exe")
grep -q '^Magic[[:space:]]*020b' <<<"$dump" || { echo "not PE32+"; exit 1; }
grep -q 'file format pei-x86-64' <<<"$dump" || { echo "not x86-64"; exit 1; }
grep -qE '^Subsystem[[:space:]]+00000002' <<<"$dump" || { echo "not the GUI subsystem"; exit 1; }
dlls=$(grep 'DLL Name:' <<<"$dump" | awk '{print tolower($3)}' | sort -u)
echo "imports:" $dlls
allowed='^(kernel32|user32|gdi32|bcrypt|msvcrt|advapi32|ntdll|shell32|ole32|comctl32)\.dll$|^api-ms-win-crt-[a-z0-9-]+\.dll$'
bad=$(grep -vE "$allowed" <<<"$dlls" || true)
[ -z "$bad" ] || { echo "unexpected DLLs: $bad"; exit 1; }
for d in kernel32.dll user32.dll gdi32.dll bcrypt.dll; do
  grep -qx "$d" <<<"$dlls" || { echo "missing import of $d"; exit 1; }
done
echo "PE32+ x86-64 GUI, $(stat -c %s "$exe") bytes"
