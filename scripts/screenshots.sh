#!/usr/bin/env bash
# Renders each screen of the application (home with the article list, an article, the wallet
# page with and without its amount alert, the contact generator, the share sheet) to PNG files.
#   scripts/screenshots.sh [OUTPUT_DIR]      (default: build/screenshots)
# No display is needed: the window is drawn offscreen against the built-in sample server.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-build/screenshots}"

scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target quorvel-screenshots
QT_QPA_PLATFORM=offscreen build/default/tools/screenshots/quorvel-screenshots "$out"
echo "Screenshots are in $out"
