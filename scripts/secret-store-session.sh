#!/usr/bin/env bash
# Runs a command with a secret store of its own: GNOME Keyring's Secret Service, unlocked, keeping
# its keyring in a throwaway folder, on the D-Bus session bus (a new private bus with
# --private-bus). For tests on machines without a desktop session: CI runs as root, with no display.
#   scripts/secret-store-session.sh [--private-bus] command [args...]
set -euo pipefail

if [[ "${1:-}" == "--private-bus" ]]; then
  shift
  exec dbus-run-session -- "$0" "$@"
fi
if [[ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]]; then
  echo "secret-store-session: no D-Bus session bus; run under dbus-run-session or with --private-bus" >&2
  exit 2
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-keyring.XXXXXX")
mkdir -m 700 "$dir/run" "$dir/data"
# The daemon's own folders only: the command keeps the caller's environment.
# The password unlocks nothing but this throwaway keyring, deleted at the end.
printf 'quorvel-test-keyring' | XDG_RUNTIME_DIR="$dir/run" XDG_DATA_HOME="$dir/data" \
  gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
daemon=$!
cleanup() {
  kill "$daemon" 2>/dev/null || true
  wait "$daemon" 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT

up=0
for _ in $(seq 1 100); do
  if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"; then
    up=1
    break
  fi
  kill -0 "$daemon" 2>/dev/null || break
  sleep 0.1
done
if ((!up)); then
  echo "secret-store-session: gnome-keyring-daemon did not come up on the session bus" >&2
  exit 2
fi

"$@"
