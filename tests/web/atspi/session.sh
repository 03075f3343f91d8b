#!/usr/bin/env bash
# Runs a command as a screen reader's desktop would have it, all of its own:
# an Xvfb screen (which picks its display), a private session bus, the
# accessibility bus on it, and a private XDG_RUNTIME_DIR, without which
# parallel runs would share one bus socket. Everything started here is ended
# by its id on the way out.
#   session.sh COMMAND ARGS...
set -uo pipefail
[ "${1:-}" != --inner ] || {
  # Inside the private session bus: the accessibility bus, then the command.
  shift
  /usr/libexec/at-spi-bus-launcher --launch-immediately --a11y=1 &
  launcher=$!
  "$@"
  rc=$?
  kill "$launcher" 2>/dev/null
  wait "$launcher" 2>/dev/null
  exit "$rc"
}

for p in Xvfb dbus-run-session /usr/libexec/at-spi-bus-launcher /usr/bin/python3; do
  command -v "$p" >/dev/null || { echo "session.sh: $p is missing (scripts/setup.sh web installs it)"; exit 1; }
done

run=$(mktemp -d "${TMPDIR:-/tmp}/oracle-atspi-XXXXXX")
chmod 700 "$run"
xvfb=""
end() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$run"
}
trap end EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$run/display" 2>"$run/xvfb.log" &
xvfb=$!
for _ in $(seq 200); do
  [ -s "$run/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || { echo "session.sh: Xvfb ended: $(cat "$run/xvfb.log")"; exit 1; }
  sleep 0.05
done
[ -s "$run/display" ] || { echo "session.sh: Xvfb named no display"; exit 1; }

export DISPLAY=":$(tr -d '\n' <"$run/display")"
export XDG_RUNTIME_DIR="$run"
export NO_AT_BRIDGE=0 GNOME_ACCESSIBILITY=1 QT_ACCESSIBILITY=1
dbus-run-session -- "$0" --inner "$@"
