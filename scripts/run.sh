#!/usr/bin/env bash
# Sets up a fresh machine, builds Quorvel, starts the sample content server on 127.0.0.1 and the
# application pointed at it. Arguments go to the application (for example a URL to hand over).
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  cat >&2 <<'MSG'
Quorvel needs a display to show its window, and none is set (no DISPLAY or WAYLAND_DISPLAY).
Run it on a desktop session, or give it a virtual display:
    xvfb-run -a -s "-screen 0 1024x768x24" scripts/run.sh
(scripts/setup.sh installs xvfb-run), or let it run without showing anything:
    QT_QPA_PLATFORM=offscreen scripts/run.sh
MSG
  exit 1
fi

scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target quorvel quorvel-sample-server

# The sample server picks a free port and names it in its first lines.
log="build/default/sample-server.log"
build/default/tools/content_server/quorvel-sample-server --host 127.0.0.1 --port 0 --verbose >"$log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
trap 'exit 130' INT TERM
root=""
for _ in $(seq 1 100); do
  root=$(grep -o 'listening on http://[^ ]*' "$log" 2>/dev/null | head -1 | cut -d' ' -f3 || true)
  [[ -n "$root" ]] && break
  if ! kill -0 "$server" 2>/dev/null; then
    echo "The sample content server did not start:" >&2
    cat "$log" >&2
    exit 1
  fi
  sleep 0.1
done
if [[ -z "$root" ]]; then
  echo "The sample content server did not say where it listens; see $log" >&2
  exit 1
fi
echo "Sample content server at $root (log: $log)"

QUORVEL_ContentServerRoot="$root" build/default/app/quorvel "$@"
