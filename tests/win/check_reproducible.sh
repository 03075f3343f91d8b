#!/usr/bin/env bash
# Two fresh builds of the executable, in build directories of different paths
# and lengths, must give the same bytes: nothing of the build's place or time
# may end up in it. Once per build type given (with debug information, the
# compile directories are named in the executable unless mapped away).
# Usage: check_reproducible.sh SOURCE_DIR TOOLCHAIN_FILE BUILD_TYPE...
set -euo pipefail
src="$1"
toolchain="$2"
shift 2
jobs="$(nproc 2>/dev/null || echo 2)"

a="$(mktemp -d "${TMPDIR:-/tmp}/kr-a.XXXXXX")"
b="$(mktemp -d "${TMPDIR:-/tmp}/kestrane-reproducible-second-build.XXXXXX")"
trap 'rm -rf "$a" "$b"' EXIT

for type in "$@"; do
  for dir in "$a" "$b"; do
    rm -rf "${dir:?}"/*
    # No tests: only the executable's own sources and flags matter here.
    cmake -S "$src" -B "$dir" -DCMAKE_BUILD_TYPE="$type" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DGTEST_SOURCE_DIR="$dir/no-gtest" >/dev/null
    cmake --build "$dir" -j "$jobs" --target KestraneOracle >/dev/null
  done

  exe_a="$a/win32/KestraneOracle.exe"
  exe_b="$b/win32/KestraneOracle.exe"
  sum_a="$(sha256sum "$exe_a" | cut -d' ' -f1)"
  sum_b="$(sha256sum "$exe_b" | cut -d' ' -f1)"
  echo "$type: $sum_a  $exe_a ($(stat -c %s "$exe_a") bytes)"
  echo "$type: $sum_b  $exe_b ($(stat -c %s "$exe_b") bytes)"
  if [ "$sum_a" != "$sum_b" ]; then
    echo "$type: the two builds differ (offset, octal bytes):"
    cmp -l "$exe_a" "$exe_b" | head -20
    exit 1
  fi
  # Neither build directory nor the sources' place may appear in the executable,
  # so that a checkout elsewhere builds the same bytes too.
  for place in "$(basename "$a")" "$(basename "$b")" "$src"; do
    if grep -qaF "$place" "$exe_a"; then
      echo "$type: the executable names $place"
      exit 1
    fi
  done
done
echo "identical"
