#!/usr/bin/env bash
# Sets up a fresh machine, builds everything (tests and benchmarks included) and runs the tests.
#   scripts/test.sh [preset]      preset: default (the default), ci or sanitize
set -euo pipefail
cd "$(dirname "$0")/.."
PRESET="${1:-default}"

scripts/setup.sh
cmake --preset "$PRESET" >/dev/null
cmake --build --preset "$PRESET"
# The tests run in a private D-Bus session with a secret store of its own (an unlocked GNOME
# Keyring in a throwaway folder), so that nothing touches the user's own keyring.
exec dbus-run-session -- scripts/secret-store-session.sh ctest --preset "$PRESET"
