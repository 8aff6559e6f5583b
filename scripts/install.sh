#!/usr/bin/env bash
# Builds an optimised Brenmora and installs it into a program folder of the
# user's own (default ~/Brenmora), with a desktop entry that starts it:
#   bash scripts/install.sh [folder]
# The program writes its database there and the updater replaces files
# there, so the folder belongs to the user, never to root. Installing again
# keeps everything the program wrote (database, settings, logs, pictures,
# edited print templates); it refuses while a VelClient of the folder runs.
#   VEL_INSTALL_BUILD_DIR  an already built folder to install from (no build)
set -euo pipefail
cd "$(dirname "$0")/.."
FOLDER="${1:-$HOME/Brenmora}"
case "$FOLDER" in
  /*) ;;
  *) FOLDER="$PWD/$FOLDER" ;;
esac
FOLDER="${FOLDER%/}"
case "$FOLDER" in
  *$'\n'* | *$'\r'*) echo "install.sh: a folder name with a line break cannot be installed into" >&2; exit 2 ;;
esac
if [ -e "$FOLDER" ] && { [ ! -d "$FOLDER" ] || [ ! -O "$FOLDER" ]; }; then
  echo "install.sh: $FOLDER is not a folder of your own" >&2
  exit 2
fi

# A running program keeps its files open and would be half replaced: said
# plainly here, before any build, rather than as a failed install step.
for exe in /proc/[0-9]*/exe; do
  running="$(readlink "$exe" 2>/dev/null)" || continue
  if [ "$running" = "$FOLDER/VelClient" ] || [ "$running" = "$FOLDER/VelClient (deleted)" ]; then
    echo "Brenmora is running from $FOLDER. Close it (and wait until it has ended), then run this command again. Nothing was changed." >&2
    exit 3
  fi
done

BUILD="${VEL_INSTALL_BUILD_DIR:-}"
if [ -z "$BUILD" ]; then
  bash scripts/install-deps.sh
  BUILD=build
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEL_BUILD_TESTS=OFF
  cmake --build "$BUILD" --parallel
fi
cmake --install "$BUILD" --prefix "$FOLDER"

# The desktop entry.
source scripts/desktop-entry.sh
ENTRY="$(write_desktop_entry "$FOLDER")"
echo "Installed into $FOLDER; the desktop entry is $ENTRY"
