#!/usr/bin/env bash
# Sets up a fresh machine, builds Quorvel and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target quorvel
exec build/default/app/quorvel "$@"
