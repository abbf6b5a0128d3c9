#!/usr/bin/env bash
# Runs a test in a data folder of its own, emptied first: the application's data folder and the
# XDG data, config and cache folders all point inside it, so that nothing the test (or a program
# it starts) writes reaches the user's real folders. CTest runs every test through this.
#   scripts/test-data-folder.sh folder command [args...]
set -euo pipefail

if (($# < 2)); then
  echo "usage: $0 folder command [args...]" >&2
  exit 2
fi
dir=$1
shift
case "$dir" in
  /*/test-data/*) ;;
  *)
    # It is emptied with rm -rf: refuse anything but a test-data folder given by its full path.
    echo "test-data-folder: $dir is not a test-data folder" >&2
    exit 2
    ;;
esac

rm -rf "$dir"
mkdir -p "$dir/quorvel" "$dir/xdg-data" "$dir/xdg-config" "$dir/xdg-cache"
export QUORVEL_DATA_DIR="$dir/quorvel"
export XDG_DATA_HOME="$dir/xdg-data"
export XDG_CONFIG_HOME="$dir/xdg-config"
export XDG_CACHE_HOME="$dir/xdg-cache"
# exec, so that CTest sees the test's own exit status, crash signal and timeout.
exec "$@"
