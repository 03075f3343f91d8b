# Shared by run.sh, test.sh and bench.sh: build trees, Wine prefixes, virtual screen.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
NATIVE_DIR="$ROOT/build/native"
WIN_DIR="$ROOT/build/win"
RUN_DIR="$ROOT/build/run"
JOBS="$(nproc 2>/dev/null || echo 2)"
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver64
SCRIPT="${0##*/}"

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
  say "making the Wine prefix ${WINEPREFIX#"$ROOT"/} (once; about 10 s)"
  mkdir -p "$WINEPREFIX"
  "$WINE" wineboot -i >/dev/null 2>&1 || true
  {
    printf 'REGEDIT4\n\n'
    if [ "$kind" = test ]; then
      printf '[HKEY_CURRENT_USER\\Software\\Wine\\Explorer]\n"Desktop"="Default"\n\n'
      printf '[HKEY_CURRENT_USER\\Software\\Wine\\Explorer\\Desktops]\n"Default"="1600x1100"\n\n'
    fi
    printf '[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\n'
    printf '"Georgia"="DejaVu Serif"\n"Segoe UI"="DejaVu Sans"\n'
  } >"$dir/prefix.reg"
  "$WINE" regedit /S "$dir/prefix.reg" >/dev/null 2>&1 || true
  "$WINESERVER" -w 2>/dev/null || true
  link_wine_fonts
  touch "$WINEPREFIX/.kestrane-ready"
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
  say "starting Wine's server and its 1600 x 1100 desktop"
  "$WINESERVER" -p
  "$WINE" explorer /desktop=Default,1600x1100 >/dev/null 2>&1 &
  for _ in $(seq 100); do
    xdotool search --name "Wine desktop" >/dev/null 2>&1 && break
    sleep 0.1
  done
  "$WINE" cmd /c exit >/dev/null 2>&1 || true
}

# Starts an Xvfb of our own and points DISPLAY at it; stops it on exit. Xvfb
# picks a free display itself (-displayfd): lock files in /tmp do not show a
# server of another /tmp that holds the same abstract socket, and a second
# server on a taken display exits while clients reach the first one.
start_virtual_screen() {
  local dir n="" t=0
  dir="$(mktemp -d)"
  : >"$dir/display"
  Xvfb -displayfd 3 -screen 0 1600x1100x24 -nolisten tcp \
    3>"$dir/display" </dev/null >"$dir/log" 2>&1 &
  XVFB_PID=$!
  trap 'stop_virtual_screen' EXIT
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
    kill "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
    XVFB_PID=""
  fi
  return 0
}

# The benchmark programs of bench/ (not built by build_win: they are no test).
build_bench() {
  say "building the benchmark programs"
  cmake --build "$WIN_DIR" -j "$JOBS" --target frame_bench bench_probe minimal_window
}
