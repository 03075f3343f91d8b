#!/usr/bin/env bash
# Installs what is missing, builds the web version and serves it on 127.0.0.1.
# Usage: ./scripts/serve-web.sh [PORT]   (without a port the system picks one)
set -euo pipefail
source "$(dirname "$0")/web-common.sh"

"$ROOT/scripts/setup.sh" web
build_web
exec node "$ROOT/web/serve.mjs" "$WEB_SITE" "${1:-0}"
