# Shared by the scripts: build trees, Wine prefixes, virtual screen, and the
# lifetime of a run (its own temporary folder, its steps, its end).
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
NATIVE_DIR="$ROOT/build/native"
WIN_DIR="$ROOT/build/win"
RUN_DIR="$ROOT/build/run"
JOBS="$(nproc 2>/dev/null || echo 2)"
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver64
SCRIPT="${0##*/}"
# The virtual screen the tests and benchmarks run on, and Wine's desktop on it.
SCREEN_W=1600
SCREEN_H=1100

export WINEDEBUG=-all
# No Mono or Gecko downloads; no menu builder, which writes entries and icons
# under ~/.config and ~/.local for whatever a prefix holds.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

say() { echo "$SCRIPT: $*" >&2; }
die() { echo "$SCRIPT: $*" >&2; exit 1; }

build_native() {
  say "configuring and building build/native (host g++, sanitizers)"
  cmake -S "$ROOT" -B "$NATIVE_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null &&
    cmake --build "$NATIVE_DIR" -j "$JOBS"
}

# Everything, or just the targets named.
build_win() {
  say "configuring and building build/win (MinGW-w64)${1:+: $*}"
  cmake -S "$ROOT" -B "$WIN_DIR" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" >/dev/null &&
    cmake --build "$WIN_DIR" -j "$JOBS" ${1:+--target "$@"}
}

# A Wine prefix made once, with the two missing faces mapped to fonts that are
# installed, so pictures do not depend on what the mapper picks.
#   test: build/win/wineprefix, with a virtual desktop, so windows get Wine's
#         own frame on a screen without a window manager;
#   run:  build/run/wineprefix, without one, so on a desktop the window is an
#         ordinary window of its window manager.
ensure_wine_prefix() {
  local kind="${1:-test}" dir
  case "$kind" in
    test) dir="$WIN_DIR" ;;
    run) dir="$RUN_DIR" ;;
    *) die "no Wine prefix of the kind '$kind'" ;;
  esac
  export WINEPREFIX="$dir/wineprefix"
  [ -f "$WINEPREFIX/.kestrane-ready" ] && { link_wine_fonts; return 0; }
  say "making the Wine prefix ${WINEPREFIX#"$ROOT"/} (once; about half a minute)"
  mkdir -p "$WINEPREFIX"
  "$WINE" wineboot -i >/dev/null 2>&1 || true
  {
    printf 'REGEDIT4\n\n'
    if [ "$kind" = test ]; then
      printf '[HKEY_CURRENT_USER\\Software\\Wine\\Explorer]\n"Desktop"="Default"\n\n'
      printf '[HKEY_CURRENT_USER\\Software\\Wine\\Explorer\\Desktops]\n"Default"="%sx%s"\n\n' "$SCREEN_W" "$SCREEN_H"
    fi
    printf '[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\n'
    printf '"Georgia"="DejaVu Serif"\n"Segoe UI"="DejaVu Sans"\n'
  } >"$dir/prefix.reg"
  "$WINE" regedit /S "$dir/prefix.reg" >/dev/null 2>&1 || true
  "$WINESERVER" -w 2>/dev/null || true
  link_wine_fonts
  case "$kind" in
    test) share_wine_files "$RUN_DIR/wineprefix" ;;
    run) share_wine_files "$WIN_DIR/wineprefix" ;;
  esac
  touch "$WINEPREFIX/.kestrane-ready"
}

# Every prefix holds its own copy of Wine's built-in DLLs and programs (about
# 690 MB), the same bytes in each. Where the other prefix is made, the new one's
# copies become hard links to the other's: only files that Wine marks as its own
# built-ins in their DOS stub, which it writes from its installation alone (on an
# update of Wine, with the same bytes for both). Running programs map the
# installation's files, not these. Registries, settings and fonts stay apart.
share_wine_files() {
  local other="$1" rel n=0
  [ -f "$other/.kestrane-ready" ] || return 0
  while IFS= read -r -d '' rel; do
    [ -f "$other/$rel" ] && ! [ "$WINEPREFIX/$rel" -ef "$other/$rel" ] || continue
    cmp -s -n 16 -i 64:0 "$WINEPREFIX/$rel" - <<<"Wine builtin DLL" || continue
    cmp -s "$WINEPREFIX/$rel" "$other/$rel" || continue
    ln -f "$other/$rel" "$WINEPREFIX/$rel" 2>/dev/null && n=$((n + 1))
  done < <(cd "$WINEPREFIX" && find drive_c -type f -size +1k -print0)
  say "${WINEPREFIX#"$ROOT"/}: $n of Wine's files shared with ${other#"$ROOT"/}"
}

# Debian's Wine 8 does not load its own fonts (fonts-wine) from its data
# folder, so captions lack Marlett and draw their buttons as "0 1 r". It does
# load whatever is in the prefix's Fonts folder.
link_wine_fonts() {
  local fonts="$WINEPREFIX/drive_c/windows/Fonts" f
  mkdir -p "$fonts"
  for f in /usr/share/wine/fonts/*; do
    [ -e "$f" ] && [ ! -e "$fonts/${f##*/}" ] && ln -s "$f" "$fonts/"
  done
  return 0
}

# One persistent server for the whole run: dozens of Wine processes start in
# parallel, and a server that keeps stopping and starting between them made
# some of them hang at exit.
# The desktop process is started too, here: started by the first test instead,
# it would hold that test's output pipe open, and CTest would wait on it.
start_wine_server() {
  say "starting Wine's server and its $SCREEN_W x $SCREEN_H desktop"
  "$WINESERVER" -p
  "$WINE" explorer "/desktop=Default,${SCREEN_W}x${SCREEN_H}" >/dev/null 2>&1 &
  for _ in $(seq 100); do
    xdotool search --name "Wine desktop" >/dev/null 2>&1 && break
    sleep 0.1
  done
  "$WINE" cmd /c exit >/dev/null 2>&1 || true
}

# Starts an Xvfb of our own and points DISPLAY at it; end_run (or
# stop_virtual_screen) stops it. Xvfb picks a free display itself (-displayfd):
# lock files in /tmp do not show a server of another /tmp that holds the same
# abstract socket, and a second server on a taken display exits while clients
# reach the first one.
start_virtual_screen() {
  local dir n="" t=0
  [ -n "${RUN_TMP:-}" ] || die "start_virtual_screen without begin_run: nothing would stop the screen"
  dir="$(mktemp -d)"
  : >"$dir/display"
  Xvfb -displayfd 3 -screen 0 "${SCREEN_W}x${SCREEN_H}x24" -nolisten tcp \
    3>"$dir/display" </dev/null >"$dir/log" 2>&1 &
  XVFB_PID=$!
  until read -r n <"$dir/display"; do
    if ! kill -0 "$XVFB_PID" 2>/dev/null; then
      XVFB_PID=""
      die "Xvfb exited before it took a display: $(tail -n 3 "$dir/log" | tr '\n' ' ')"
    fi
    [ "$t" -lt 100 ] || die "Xvfb (pid $XVFB_PID) named no display within 10 s"
    sleep 0.1
    t=$((t + 1))
  done
  rm -rf "$dir"
  [[ "$n" =~ ^[0-9]+$ ]] || die "Xvfb named the display '$n'"
  export DISPLAY=":$n"
  # Its socket is ours only while it lives: check it answers, then that it still runs.
  t=0
  until xdpyinfo >/dev/null 2>&1; do
    [ "$t" -lt 100 ] || die "Xvfb (pid $XVFB_PID) on $DISPLAY does not answer"
    sleep 0.1
    t=$((t + 1))
  done
  kill -0 "$XVFB_PID" 2>/dev/null || die "Xvfb (pid $XVFB_PID) on $DISPLAY is gone"
  say "virtual screen $DISPLAY (Xvfb pid $XVFB_PID)"
}

# Ends what start_wine_server and start_virtual_screen started: the server of
# this build's own prefix (under build/), with the desktop and whatever else
# still runs in it, once no test runs any more; then our Xvfb, by its id.
stop_virtual_screen() {
  [ -n "${WINEPREFIX:-}" ] && "$WINESERVER" -k 2>/dev/null
  if [ -n "${XVFB_PID:-}" ]; then
    end_child "$XVFB_PID"
    XVFB_PID=""
  fi
  return 0
}

# Ends a child of this shell by its id and reaps it: TERM, KILL if it is still
# there after SECONDS (5 unless given).
end_child() {
  local pid="$1" tenths=$(( ${2:-5} * 10 )) t=0
  kill -TERM "$pid" 2>/dev/null
  while [ "$t" -lt "$tenths" ] && [ -e "/proc/$pid" ] &&
        [ "$(sed 's/^.*) //' "/proc/$pid/stat" 2>/dev/null | cut -d' ' -f1)" != Z ]; do
    sleep 0.1
    t=$((t + 1))
  done
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  return 0
}

# ---- the lifetime of a run ----
# A run keeps its temporary files in a folder of its own, which its end removes:
# TMPDIR for mktemp, the compilers, Wine's server folder, Node and Chromium, and
# the runtime folder of the sound library (which otherwise makes /tmp/pulse-*).
# Its long steps run in process groups of their own, so that an interrupt, a
# termination or a failure in the middle ends all they started; whatever carries
# the run's mark in its environment after that is named and ended too.
#
# Every process the run starts inherits KESTRANE_RUN, the run's folder; a run
# started inside another has its folder inside the other's.
begin_run() {
  RUN_TMP="$(mktemp -d "${TMPDIR:-/tmp}/kestrane-${SCRIPT%.sh}.XXXXXX")" ||
    die "cannot make a temporary folder in ${TMPDIR:-/tmp}"
  export TMPDIR="$RUN_TMP" XDG_RUNTIME_DIR="$RUN_TMP/runtime" KESTRANE_RUN="$RUN_TMP"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  STEP_PID=""
  trap end_run EXIT
  trap 'exit 129' HUP
  trap 'exit 130' INT
  trap 'exit 143' TERM
}

# Runs a command (or a function) as a step of the run, in a process group of
# its own with nothing to read, and returns its status. What it leaves running
# when it ends is ended with it.
run_step() {
  local rc
  set -m
  "$@" </dev/null &
  STEP_PID=$!
  set +m
  wait "$STEP_PID"
  rc=$?
  end_group "$STEP_PID"
  STEP_PID=""
  return "$rc"
}

# Whether a process of the group PGID still runs (its leader may be a zombie
# until it is waited for; signals still reach a group of zombies).
group_runs() {
  local f line GROUP="$1"
  for f in /proc/[0-9]*/stat; do
    read -r line 2>/dev/null <"$f" || continue
    # After the name: state, parent, group.
    set -- ${line##*) }
    [ "$3" = "$GROUP" ] && [ "$1" != Z ] && return 0
  done
  return 1
}

# Ends the process group PGID: TERM, then KILL for what is still there after 5 s.
end_group() {
  local pgid="$1" t=0
  kill -TERM -- "-$pgid" 2>/dev/null || { wait "$pgid" 2>/dev/null; return 0; }
  while group_runs "$pgid" && [ "$t" -lt 50 ]; do
    sleep 0.1
    t=$((t + 1))
  done
  kill -KILL -- "-$pgid" 2>/dev/null
  wait "$pgid" 2>/dev/null
  return 0
}

# The ids of the processes that carry the run's mark (this run's or that of one
# started inside it), but for this shell, started before it had one. Only
# programs started without the mark look: their own would match.
run_processes() {
  local mark f
  mark="$(env -u KESTRANE_RUN printf '%s' "$KESTRANE_RUN" | env -u KESTRANE_RUN sed 's/[]\/$*.^[]/\\&/g')"
  env -u KESTRANE_RUN grep -lsz -e "^KESTRANE_RUN=$mark\$" -e "^KESTRANE_RUN=$mark/" /proc/[0-9]*/environ |
    while read -r f; do f="${f#/proc/}"; echo "${f%/environ}"; done
}

# The end of every run, however it ends: its step, Wine's server and the screen,
# then anything else of the run (given 5 s to go by itself), then its folder.
end_run() {
  local rc=$? pids t=0 p
  trap '' HUP INT TERM
  trap - EXIT
  [ -n "${STEP_PID:-}" ] && end_group "$STEP_PID"
  stop_virtual_screen
  while pids="$(run_processes)" && [ -n "$pids" ] && [ "$t" -lt 50 ]; do
    sleep 0.1
    t=$((t + 1))
  done
  if [ -n "$pids" ]; then
    say "ending what is left of this run: $(for p in $pids; do printf '%s (%s) ' "$p" "$(cat "/proc/$p/comm" 2>/dev/null)"; done)"
    kill -TERM $pids 2>/dev/null
    sleep 2
    pids="$(run_processes)"
    [ -z "$pids" ] || kill -KILL $pids 2>/dev/null
  fi
  rm -rf "$RUN_TMP"
  exit "$rc"
}

# Runs CTest on the build tree DIR (its other options after it). A test that
# was skipped or did not run fails the run as a failed one does: it checked
# nothing (the end-to-end tests skip where they find no screen of this run's
# own). So does a tree with no tests at all.
run_ctest() {
  local dir="$1" junit rc notrun
  shift
  junit="$(mktemp)"
  ctest --test-dir "$dir" --no-tests=error --output-junit "$junit" "$@"
  rc=$?
  notrun="$(sed -n 's/^.*<testcase name="\([^"]*\)".* status="\(notrun\|disabled\)".*$/\1 (\2)/p' "$junit" 2>/dev/null |
    sed 's/(notrun)$/(skipped)/')"
  if [ ! -s "$junit" ]; then
    rm -f "$junit"
    say "CTest wrote no results for ${dir#"$ROOT"/}"
    return 1
  fi
  rm -f "$junit"
  if [ -n "$notrun" ]; then
    say "$(grep -c . <<<"$notrun") test(s) of ${dir#"$ROOT"/} did not run, and a test that did not run is no pass: $(echo $notrun)"
    return 1
  fi
  return "$rc"
}

# The release tests, a CMake tree of their own (tests/release) run after the
# others: they need the probe of build/win and the web tests' node_modules.
run_release_tests() {
  local dir="$ROOT/build/release-tests"
  [ -d "$ROOT/tests/web/node_modules/playwright-core" ] ||
    { say "the release tests need tests/web's node_modules: run the web tests once (test.sh --only web)"; return 1; }
  cmake -S "$ROOT/tests/release" -B "$dir" -DWIN_BUILD_DIR="$WIN_DIR" >/dev/null || return 1
  # The browser's and npm's files out of the home folder, as in the web tests.
  export XDG_CONFIG_HOME="$ROOT/build/web/home/config" XDG_CACHE_HOME="$ROOT/build/web/home/cache"
  run_ctest "$dir" -j "$JOBS" --output-on-failure "$@"
}

# The benchmark programs of bench/ (not built by build_win: they are no test).
build_bench() {
  say "building the benchmark programs"
  cmake --build "$WIN_DIR" -j "$JOBS" --target frame_bench bench_probe minimal_window
}
