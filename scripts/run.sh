#!/usr/bin/env bash
# Installs what is missing, builds an optimised program into build/bin and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# VEL_RUN_BUILD_DIR: the build folder (default build/; CI keeps its own).
BUILD_DIR="${VEL_RUN_BUILD_DIR:-build}"
# VEL_WERROR=ON: a warning stops the build (CI, scripts/ui-smoke.sh). Unset,
# the folder keeps what it was configured with: a change of flags would
# rebuild the whole program before it starts.
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEL_BUILD_TESTS=OFF \
  ${VEL_WERROR:+"-DVEL_WERROR=$VEL_WERROR"}
# VEL_JOBS: build jobs (default: the processor count).
cmake --build "$BUILD_DIR" --parallel ${VEL_JOBS:+"$VEL_JOBS"}
# VEL_RUN_BUILD_ONLY=1: build, do not start (scripts/ui-smoke.sh builds first).
if [ "${VEL_RUN_BUILD_ONLY:-}" = 1 ]; then exit 0; fi
exec "$BUILD_DIR/bin/VelClient" "$@"
