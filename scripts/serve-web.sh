#!/usr/bin/env bash
# Installs what is missing, builds the web version and serves it on 127.0.0.1.
# Usage: ./scripts/serve-web.sh [PORT]   (without a port the system picks one)
set -uo pipefail
source "$(dirname "$0")/web-common.sh"

port="${1:-0}"
[[ "$port" =~ ^[0-9]+$ ]] && [ "$port" -le 65535 ] || die "no port '$port': give a number from 1 to 65535, or 0 (or none) for one the system picks"
begin_run
"$ROOT/scripts/setup.sh" web || exit 1
run_step build_web || exit 1
run_step node "$ROOT/web/serve.mjs" "$WEB_SITE" "$port"
