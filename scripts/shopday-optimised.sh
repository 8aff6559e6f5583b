#!/usr/bin/env bash
# Plays the shop's day (shopday_tests, client/tests/shopday) on the program
# users run: the optimised build of the program's own compiler (GCC, as
# scripts/run.sh builds it), whose code and timing differ from the sanitizer
# build of scripts/test.sh. The test program is built in scripts/run.sh's
# folder with the tests switched on for it alone, so that it loads the very
# libraries and plug-ins the program runs; scripts/run.sh switches the tests
# off again there when it next builds.
#   VEL_RUN_BUILD_DIR  the program's build folder (default build/)
#   VEL_JOBS           build jobs and shards at once (default: the processor count)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD_DIR="${VEL_RUN_BUILD_DIR:-build}"
JOBS="${VEL_JOBS:-$(nproc)}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEL_BUILD_TESTS=ON >/dev/null
start=$SECONDS
cmake --build "$BUILD_DIR" --parallel "$JOBS" --target shopday_tests
echo "shopday-optimised: built in $((SECONDS - start)) s"
export QT_QPA_PLATFORM=offscreen
# Its shards, and the secret scan of what they leave (a fixture of every test).
ctest --test-dir "$BUILD_DIR" -R '^shopday_tests(_[0-9]+)?$' --no-tests=error --output-on-failure \
  --parallel "$JOBS" --timeout 900
