#!/usr/bin/env bash
# Installs what is missing, builds the oracle and starts it (under Wine on Linux).
set -euo pipefail
source "$(dirname "$0")/common.sh"

"$ROOT/scripts/setup.sh"
build_win KestraneOracle
if [ -z "${DISPLAY:-}" ]; then
  cat >&2 <<MSG
run.sh: the oracle is built ($WIN_DIR/app/KestraneOracle.exe), but no display is set,
so there is nowhere to show its window. Run this from a desktop session, or give it
a virtual screen and watch that:
    xvfb-run -s "-screen 0 1600x1100x24" ./scripts/run.sh
MSG
  exit 2
fi
ensure_wine_prefix
exec "$WINE" "$WIN_DIR/app/KestraneOracle.exe"
