#!/usr/bin/env bash
# Installs what is missing, builds an optimised program into build/bin and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEL_BUILD_TESTS=OFF
cmake --build build --parallel
exec build/bin/VelClient "$@"
