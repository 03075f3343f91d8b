#!/usr/bin/env bash
# Benchmarks of the Windows build under Wine, on a virtual screen of its own:
# frame composition, start-up, memory, CPU time, size and the fairness of the
# draw. Every figure stands beside a floor measured in the same run. Prints
# Markdown tables; asserts nothing and is no part of the tests.
set -uo pipefail
source "$(dirname "$0")/common.sh"

begin_run
"$ROOT/scripts/setup.sh" || exit 1
build_win >/dev/null || exit 1
build_bench >/dev/null || exit 1
ensure_wine_prefix test
start_virtual_screen
TMP="$RUN_TMP"
# One server for the whole run, so that every start below finds it warm.
/usr/lib/wine/wineserver64 -p 2>/dev/null

EXE="$WIN_DIR/win32/KestraneOracle.exe"
MINIMAL="$WIN_DIR/bench/minimal_window.exe"
PROBE="$WIN_DIR/bench/bench_probe.exe"
FRAMES="$WIN_DIR/bench/frame_bench.exe"
GDI_TESTS="$WIN_DIR/tests/win/win_gdi_tests.exe"
MINIMAL_CLASS=KestraneBenchMinimal
RUNS=9
IDLE_S=10
CLK_TCK="$(getconf CLK_TCK)"

probe() { "$WINE" "$PROBE" "$@" 2>/dev/null | tr -d '\r'; }
# The oracle's window class, as the program defines it.
ORACLE_CLASS="$(probe class)"
[ -n "$ORACLE_CLASS" ] || die "the probe named no window class"

median() {
  printf '%s\n' "$@" | sort -g |
    awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# User plus system CPU time of a process so far, in ms (the kernel counts in
# ticks of 1/CLK_TCK s), from /proc/PID/stat: fields 14 and 15.
cpu_ms() {
  local fields
  fields="$(sed 's/^.*) //' "/proc/$1/stat")"
  set -- $fields
  echo $(( (${12} + ${13}) * 1000 / CLK_TCK ))
}

# Time on a CPU of all the process's threads, in ns (scheduler statistics: finer than ticks).
oncpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { print s + 0 }'; }

# Starts EXE and waits for its first frame on screen. Sets APP_PID, START_MS
# (from just before the start to the frame) and HWM_KB (peak resident memory of
# the Wine process, VmHWM, half a second after the frame).
start_program() {
  local exe="$1" cls="$2"
  : >"$TMP/watch"
  "$WINE" "$PROBE" firstframe "$cls" 30000 >"$TMP/watch" 2>/dev/null &
  local watcher=$!
  for _ in $(seq 500); do grep -q ready "$TMP/watch" && break; sleep 0.01; done
  local t0=$EPOCHREALTIME
  "$WINE" "$exe" 2>/dev/null &
  APP_PID=$!
  wait "$watcher"
  local frame
  frame="$(tr -d '\r' <"$TMP/watch" | awk '$1 == "frame" { print $2 }')"
  if [ -z "$frame" ]; then
    echo "bench.sh: no first frame from $exe" >&2
    return 1
  fi
  START_MS="$(awk -v a="$t0" -v b="$frame" 'BEGIN { printf "%.1f", (b - a * 1e6) / 1000 }')"
  sleep 0.5
  HWM_KB="$(awk '/^VmHWM/ { print $2 }' "/proc/$APP_PID/status")"
  cp "/proc/$APP_PID/smaps" "$TMP/smaps.$cls"
}

# Resident kB of the mappings in a saved smaps whose file matches the pattern.
resident_kb() {
  awk -v re="$2" '/^[0-9a-f]+-[0-9a-f]+ / { hit = ($6 ~ re) } /^Rss:/ && hit { s += $2 } END { print s + 0 }' "$1"
}

close_program() {
  probe close "$1" >/dev/null
  wait "$APP_PID" 2>/dev/null
}

# CPU over IDLE_S seconds of the running program: "utime+stime ms|on-CPU ms".
idle_cpu() {
  local c0 n0
  c0="$(cpu_ms "$APP_PID")"
  n0="$(oncpu_ns "$APP_PID")"
  sleep "$IDLE_S"
  echo "$(( $(cpu_ms "$APP_PID") - c0 ))|$(awk -v a="$n0" -v b="$(oncpu_ns "$APP_PID")" 'BEGIN { printf "%.1f", (b - a) / 1e6 }')"
}

echo "# Benchmarks"
echo
echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $("$WINE" --version 2>/dev/null), $(nproc) CPUs: $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)"
echo "Xvfb $DISPLAY at ${SCREEN_W}x${SCREEN_H}x24, Wine virtual desktop; build: MinGW-w64 $(x86_64-w64-mingw32-g++-posix -dumpversion), Release"
echo

echo "## Frame composition"
echo
echo "Median time of one frame, in the same run as its floor: back buffer compatible with"
echo "the screen's DC, one FillRect, one BitBlt, release (ComposeFrame takes the FillRect's"
echo "place). 150 frames per row, interleaved with 150 floor frames. PaintMainWindow shown:"
echo "the paint handler on the visible main window (controls not repainted), against a"
echo "window whose WM_PAINT is the floor frame. Tick repaint: what a roll's repaint"
echo "request costs, the invalidation and UpdateWindow, against the floor window repainted"
echo "whole. Before: the whole client invalidated, as ticks once did; the main window has"
echo "no clip-children style, so its four controls repaint with it. After: the program's"
echo "own request for a tick, the die's box less the controls."
echo
"$WINE" "$FRAMES" 2>/dev/null | tr -d '\r'
echo

# Warm-up starts, not counted: the first start of a program loads its files.
start_program "$MINIMAL" "$MINIMAL_CLASS" && close_program "$MINIMAL_CLASS"
start_program "$EXE" "$ORACLE_CLASS" && close_program "$ORACLE_CLASS"

oracle_start=() oracle_hwm=() minimal_start=() minimal_hwm=()
for run in $(seq "$RUNS"); do
  start_program "$MINIMAL" "$MINIMAL_CLASS" || exit 1
  minimal_start+=("$START_MS") minimal_hwm+=("$HWM_KB")
  if [ "$run" -eq "$RUNS" ]; then minimal_idle="$(idle_cpu)"; fi
  close_program "$MINIMAL_CLASS"

  start_program "$EXE" "$ORACLE_CLASS" || exit 1
  oracle_start+=("$START_MS") oracle_hwm+=("$HWM_KB")
  if [ "$run" -lt "$RUNS" ]; then close_program "$ORACLE_CLASS"; fi
done

# The last start of the oracle stays open: idle, one roll, idle again.
waiting_idle="$(idle_cpu)"
c0="$(cpu_ms "$APP_PID")"
n0="$(oncpu_ns "$APP_PID")"
roll_wall="$(probe roll 10000 | awk '$1 == "roll" { print $2 }')"
sleep 0.2
roll_cpu="$(( $(cpu_ms "$APP_PID") - c0 ))"
roll_oncpu="$(awk -v a="$n0" -v b="$(oncpu_ns "$APP_PID")" 'BEGIN { printf "%.1f", (b - a) / 1e6 }')"
result_idle="$(idle_cpu)"
hwm_after_roll="$(awk '/^VmHWM/ { print $2 }' "/proc/$APP_PID/status")"
close_program "$ORACLE_CLASS"

os="$(median "${oracle_start[@]}")"
ms="$(median "${minimal_start[@]}")"
oh="$(median "${oracle_hwm[@]}")"
mh="$(median "${minimal_hwm[@]}")"
mib() { awk -v k="$1" 'BEGIN { printf "%.1f MiB", k / 1024 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "## Start-up and memory"
echo
echo "Median of $RUNS starts each, alternating, with a warm wineserver: from just before"
echo "the Wine loader is started to the first frame on screen (a watcher inside Wine sees"
echo "the client area show the background colour); peak resident memory of the Wine"
echo "process (VmHWM in /proc) half a second after that frame."
echo
echo "| program | start to first frame | peak memory |"
echo "|---|---|---|"
echo "| KestraneOracle.exe | $os ms | $(mib "$oh") |"
echo "| minimal window (floor) | $ms ms | $(mib "$mh") |"
echo "| ratio | $(ratio "$os" "$ms") | $(ratio "$oh" "$mh") |"
echo
echo "Each start (ms): oracle ${oracle_start[*]}; minimal ${minimal_start[*]}."
echo "Peak memory of the oracle after one roll: $(mib "$hwm_after_roll")."
# Where the difference lies, from the last starts' maps at the same moment.
tls='/(libgnutls|libp11-kit|libnettle|libhogweed|libgmp|libtasn1|libunistring|libidn2|libffi)[.]|/bcrypt[.]'
fonts='^/usr/share/fonts/'
o="$TMP/smaps.$ORACLE_CLASS" m="$TMP/smaps.$MINIMAL_CLASS"
echo "Of the difference, resident at that moment: $(mib $(( $(resident_kb "$o" "$tls") - $(resident_kb "$m" "$tls") ))) in Wine's bcrypt and the"
echo "GnuTLS libraries it loads, $(mib $(( $(resident_kb "$o" "$fonts") - $(resident_kb "$m" "$fonts") ))) in font files; and the peak holds the first"
echo "frame's back buffer, which the floor does not make."
echo

echo "## CPU time"
echo
echo "CPU time of the program's Wine process: user + system from /proc/PID/stat (in"
echo "ticks of $((1000 / CLK_TCK)) ms) and time on a CPU from the scheduler's statistics."
echo
echo "| interval | user + system | on a CPU |"
echo "|---|---|---|"
echo "| one whole roll (wall $roll_wall ms) | $roll_cpu ms | $roll_oncpu ms |"
echo "| ${IDLE_S} s idle, waiting for the first roll | ${waiting_idle%%|*} ms | ${waiting_idle##*|} ms |"
echo "| ${IDLE_S} s idle, showing the result | ${result_idle%%|*} ms | ${result_idle##*|} ms |"
echo "| ${IDLE_S} s idle, minimal window (floor) | ${minimal_idle%%|*} ms | ${minimal_idle##*|} ms |"
echo

echo "## Executable"
echo
echo "| file | bytes |"
echo "|---|---|"
echo "| KestraneOracle.exe | $(stat -c %s "$EXE") |"
echo "| minimal_window.exe (floor) | $(stat -c %s "$MINIMAL") |"
echo

echo "## Fairness"
echo
echo '```'
"$WINE" "$GDI_TESTS" --gtest_filter='Fairness.MillionDraws*' 2>/dev/null | tr -d '\r' |
  sed -n 's/^fairness: //p'
echo '```'
echo
echo "A fair draw gives p below 1e-6 once in a million runs. The bias the rejection rule"
echo "removes (faces 1 to 16 ahead by one part in 214748364) is far too small to show in a"
echo "million draws; tests/native/roll_test.cpp checks the rule value by value."
