#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Quorvel needs, and the
# packages named as arguments (scripts/fuzz.sh names clang). Safe to run again: it installs
# only what is missing and says nothing when all is there.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools libqt6uitools6
  qt6-webengine-dev qt6-webengine-dev-tools libqt6webenginewidgets6 libqt6svg6
  qtkeychain-qt6-dev
  libgl-dev libxkbcommon-dev
  libicu-dev libsqlite3-dev sqlite3 libssl-dev
  rapidjson-dev nlohmann-json3-dev
  libbenchmark-dev
  fonts-noto-cjk fonts-noto-color-emoji fonts-dejavu-core
  dbus dbus-x11 gnome-keyring libsecret-tools
  xvfb xauth python3
)
PACKAGES+=("$@")

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
echo "Installing ${#missing[@]} missing packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
