# Shared by the web scripts: the web build tree, its site folder, the build
# and the set-up of the web tests and benchmarks.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
WEB_DIR="$ROOT/build/web"
WEB_SITE="$WEB_DIR/site"

# Configures and builds the WebAssembly module and the site; quiet on success.
build_web() {
  local log
  log="$(mktemp)"
  if ! { cmake -S "$ROOT" -B "$WEB_DIR" -DCMAKE_BUILD_TYPE=Release \
           -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/wasm32-wasi.cmake" &&
         cmake --build "$WEB_DIR" -j "$(nproc 2>/dev/null || echo 2)"; } >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    return 1
  fi
  rm -f "$log"
}

# The browser's and npm's own files (crash report folders, the sound server's
# cookie, npm's cache) go under the build tree, not into the user's home.
keep_tools_out_of_home() {
  export XDG_CONFIG_HOME="$WEB_DIR/home/config" XDG_CACHE_HOME="$WEB_DIR/home/cache"
  export npm_config_cache="$WEB_DIR/home/npm"
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
}

# What the web tests and the benchmarks run on: the web packages (clang,
# wasi-libc, libc++ for wasm32, node, npm, chromium), a fresh site folder (no
# file of an earlier build served or counted), the build, the tools' files kept
# out of the home folder, and the pinned Playwright from
# tests/web/package-lock.json (the library only: it drives Debian's chromium
# and never downloads a browser).
prepare_web_tests() {
  "$ROOT/scripts/setup.sh" web || return 1
  local start
  start=$(date +%s)
  rm -rf "$WEB_SITE"
  run_step build_web || return 1
  echo "${0##*/}: web build took $(( $(date +%s) - start )) s"
  keep_tools_out_of_home
  export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
  (cd "$ROOT/tests/web" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error) || return 1
}
