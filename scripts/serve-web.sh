#!/usr/bin/env bash
# Installs what is missing, builds the web version and serves it on 127.0.0.1.
# Usage: ./scripts/serve-web.sh [PORT]   (without a port the system picks one)
set -euo pipefail
source "$(dirname "$0")/web-common.sh"

if grep -q '\bweb\b' "$ROOT/scripts/setup.sh"; then
  "$ROOT/scripts/setup.sh" web
else
  for tool in clang++-14 wasm-ld-14 cmake node; do
    command -v "$tool" >/dev/null || { echo "serve-web: $tool is missing" >&2; exit 1; }
  done
fi
build_web
exec node "$ROOT/web/serve.mjs" "$WEB_SITE" "${1:-0}"
