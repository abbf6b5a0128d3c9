#!/usr/bin/env bash
# Sets up a fresh machine, builds Quorvel, starts the sample content server on 127.0.0.1 and the
# application pointed at it. Arguments go to the application (for example a URL to hand over).
# Where no display is set, the window opens on a virtual display of its own (Xvfb).
# QUORVEL_VERBOSE=1 lets the web engine print its own start-up lines.
set -euo pipefail
self="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"
cd "$(dirname "$0")/.."

# Set-up first: it installs what the rest needs, Xvfb among it. A run inside the virtual display
# started below has done it already.
if [[ -z "${QUORVEL_RUN_VIRTUAL_DISPLAY:-}" ]]; then
  scripts/setup.sh
  cmake --preset default >/dev/null
  cmake --build --preset default --target quorvel quorvel-sample-server quorvel-contacts-access
fi

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "No display is set (DISPLAY): starting a virtual one for the window, where it cannot be seen."
  echo "scripts/screenshots.sh renders every screen to PNG files instead."
  QUORVEL_RUN_VIRTUAL_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$self" "$@"
fi

# The sample server picks a free port and names it in its first lines. The log is emptied first:
# the server's own redirection may come after the first look, which must not find a past run's.
log="build/default/sample-server.log"
: >"$log"
build/default/tools/content_server/quorvel-sample-server --host 127.0.0.1 --port 0 --verbose >"$log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
trap 'exit 130' INT TERM
root=""
# However long a loaded machine takes: until it says where it listens, or ends.
until root=$(grep -o 'listening on http://[^ ]*' "$log" 2>/dev/null | head -1 | cut -d' ' -f3) && [[ -n "$root" ]]; do
  if ! kill -0 "$server" 2>/dev/null; then
    echo "The sample content server did not start:" >&2
    cat "$log" >&2
    exit 1
  fi
  sleep 0.1
done
echo "Sample content server at $root (log: $log)"
if [[ -n "${QUORVEL_RUN_VIRTUAL_DISPLAY:-}" ]]; then
  echo "Quorvel runs on the virtual display $DISPLAY. Quit: press Ctrl+C."
else
  echo "Quorvel is starting. Quit: close its window, or press Ctrl+C here."
fi

QUORVEL_ContentServerRoot="$root" build/default/app/quorvel "$@"
