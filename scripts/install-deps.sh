#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the program need.
# Idempotent: apt-get update runs only when something is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  libgtest-dev libgmock-dev
  libsqlite3-dev
  libcrypto++-dev
  zlib1g-dev libminizip-dev
  libjsoncpp-dev
  # the programs' allocator
  libjemalloc-dev
  uuid-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev
  # Qt's own texts (standard buttons, edit menus) in Chinese
  qt6-translations-l10n
  # the new-message sound (aplay)
  alsa-utils
  # the report centre's charts
  qt6-charts-dev libqt6opengl6-dev
  # flat hash tables for reports grouping a year's lines in memory
  libabsl-dev
  # the digests of the profit work table's days
  libxxhash-dev
  # the packet outbox's texts, kept compressed in the database
  libzstd-dev
  libcurl4-openssl-dev libssl-dev
  libcpp-httplib-dev
  fonts-wqy-microhei
  unicode-data libbz2-dev
  xdg-utils
  libxlsxwriter-dev libfreexl-dev libpugixml-dev
  libzint-dev poppler-utils zbar-tools
  lld
  # the fuzz target of the received-packet reader: clang and its libFuzzer
  clang libclang-rt-dev
  # the secret scan after the tests
  python3
  # the app market's web pages in a browser view
  qt6-webengine-dev
  # the desktop entry of scripts/install.sh, checked there
  desktop-file-utils
  # scripts/ui-smoke.sh: a virtual display, keys and clicks, screenshots, the database read
  xvfb xauth xdotool imagemagick sqlite3
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
