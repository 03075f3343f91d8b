# Shared by run.sh, test.sh and bench.sh: build trees, Wine prefix, virtual screen.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
NATIVE_DIR="$ROOT/build/native"
WIN_DIR="$ROOT/build/win"
JOBS="$(nproc 2>/dev/null || echo 2)"
WINE=/usr/lib/wine/wine64

build_native() {
  cmake -S "$ROOT" -B "$NATIVE_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$NATIVE_DIR" -j "$JOBS"
}

# Everything, or just the targets named.
build_win() {
  cmake -S "$ROOT" -B "$WIN_DIR" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" >/dev/null
  cmake --build "$WIN_DIR" -j "$JOBS" ${1:+--target "$@"}
}

# A Wine prefix of the build's own, with a virtual desktop (so windows get a
# frame without a window manager) and the two missing faces mapped to fonts
# that are installed, so pictures do not depend on what the mapper picks.
ensure_wine_prefix() {
  export WINEPREFIX="$WIN_DIR/wineprefix"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  if [ ! -f "$WINEPREFIX/.kestrane-ready" ]; then
    mkdir -p "$WINEPREFIX"
    "$WINE" wineboot -i >/dev/null 2>&1 || true
    cat > "$WIN_DIR/prefix.reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\Explorer]
"Desktop"="Default"

[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]
"Default"="1600x1100"

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"Georgia"="DejaVu Serif"
"Segoe UI"="DejaVu Sans"
REG
    "$WINE" regedit /S "$WIN_DIR/prefix.reg" >/dev/null 2>&1 || true
    /usr/lib/wine/wineserver64 -w 2>/dev/null || true
    touch "$WINEPREFIX/.kestrane-ready"
  fi
}

# One persistent server for the whole run: dozens of Wine processes start in
# parallel, and a server that keeps stopping and starting between them made
# some of them hang at exit.
# The desktop process is started too, here: started by the first test instead,
# it would hold that test's output pipe open, and CTest would wait on it.
start_wine_server() {
  /usr/lib/wine/wineserver64 -p
  "$WINE" explorer /desktop=Default,1600x1100 >/dev/null 2>&1 &
  for _ in $(seq 100); do
    xdotool search --name "Wine desktop" >/dev/null 2>&1 && break
    sleep 0.1
  done
  "$WINE" cmd /c exit >/dev/null 2>&1 || true
}

# Starts Xvfb on a free display unless KESTRANE_USE_DISPLAY is set; stops it on exit.
start_virtual_screen() {
  if [ -n "${KESTRANE_USE_DISPLAY:-}" ]; then export DISPLAY="$KESTRANE_USE_DISPLAY"; return; fi
  local n=90
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1600x1100x24 -nolisten tcp >/dev/null 2>&1 &
  XVFB_PID=$!
  export DISPLAY=":$n"
  for _ in $(seq 50); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
  done
  trap 'stop_virtual_screen' EXIT
}

stop_virtual_screen() {
  /usr/lib/wine/wineserver64 -k 2>/dev/null || true
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
}

# The benchmark programs of bench/ (not built by build_win: they are no test).
build_bench() {
  cmake --build "$WIN_DIR" -j "$JOBS" --target frame_bench bench_probe minimal_window
}
