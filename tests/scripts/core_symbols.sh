#!/usr/bin/env bash
# The portable core (gfx/, oracle/, die/, ui/) keeps its rules in what it links
# to: no heap (no operator new, no malloc), no exceptions, no library beyond the
# few C functions it uses, and the platform only through its two seams
# (Platform* of oracle/platform.h, Gfx* of gfx/gfx.h, and the platform's error
# text). Reads the symbols that the given libraries need and do not define.
# Usage: core_symbols.sh LIBRARY...
set -uo pipefail
# POSIX format: a symbol's name first; the lines that name an archive's member
# (its path, which may hold spaces) end with a colon.
symbols() { nm -P --no-demangle "$@" | grep -v ':$' | awk '{ print $1 }' | sort -u; }
defined="$(symbols --defined-only "$@")"
needed="$(symbols --undefined-only "$@")"
[ -n "$needed" ] || { echo "FAIL: nm read no symbols from $*"; exit 1; }
outside="$(comm -23 <(echo "$needed") <(echo "$defined"))"
# The sanitizers' hooks come from the native build's instrumentation.
allowed='^(_Z[0-9]+(Gfx|Platform)[A-Za-z]+.*|DRAW_FAILURE_TEXT|memset|memcpy|memmove|wcscpy|wcsncpy|wcscat|wcsncat|wcslen|swprintf|sqrt|sin|cos|sincos|fmin|__(asan|ubsan|sanitizer)_.*|_GLOBAL_OFFSET_TABLE_|__stack_chk_fail)$'
bad="$(grep -vE "$allowed" <<<"$outside")"
echo "what the core needs from outside itself:" \
  $(grep -vE '^__(asan|ubsan|sanitizer)_' <<<"$outside" | c++filt | sed 's/(.*//')
if [ -n "$bad" ]; then
  echo "FAIL: the core reaches beyond its seams and its C functions:"
  c++filt <<<"$bad" | sed 's/^/  /'
  exit 1
fi
