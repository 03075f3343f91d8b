#!/usr/bin/env bash
# Installs what is missing for running, builds the oracle and starts it (under
# Wine on Linux) as an ordinary window of the desktop's window manager.
set -euo pipefail
source "$(dirname "$0")/common.sh"

# Temporary files in the build tree, not in /tmp: Wine's server folder (the same
# for every start, so that a second window joins the first one's server), the
# compilers'. Without a session's runtime folder the sound library would make
# one in /tmp.
export TMPDIR="$RUN_DIR/tmp"
mkdir -p "$TMPDIR"
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR="$TMPDIR/runtime"
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
fi
"$ROOT/scripts/setup.sh" run
build_win KestraneOracle
if [ -z "${DISPLAY:-}" ]; then
  cat >&2 <<MSG
run.sh: the oracle is built ($WIN_DIR/win32/KestraneOracle.exe), but no display is set,
so there is nowhere to show its window. Run this from a desktop session, or give it
a virtual screen (Debian's xvfb package) and watch that:
    xvfb-run -s "-screen 0 1366x768x24" ./scripts/run.sh
MSG
  exit 2
fi
ensure_wine_prefix run
exec "$WINE" "$WIN_DIR/win32/KestraneOracle.exe"
