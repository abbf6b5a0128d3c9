#!/usr/bin/env bash
# Runs a command on a virtual X display of its own (Xvfb, which scripts/setup.sh installs), for
# tests that need a real window system: one with OpenGL, where native windows can be recreated.
# Xvfb chooses a free display number itself, so several of these may run at once.
#   scripts/virtual-display.sh command [args...]
set -euo pipefail

dir=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-display.XXXXXX")
mkfifo "$dir/number"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dir/number" >"$dir/log" 2>&1 &
server=$!
cleanup() {
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT

# Xvfb writes the display number once it accepts clients.
if ! read -r -t 30 number <"$dir/number"; then
  echo "virtual-display: Xvfb did not start:" >&2
  cat "$dir/log" >&2
  exit 1
fi
DISPLAY=":$number" "$@"
