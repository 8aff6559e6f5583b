#!/usr/bin/env bash
# Installs what is missing, builds every test with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs them all.
#   VEL_JOBS          build jobs (default: the processor count)
#   VEL_TEST_JOBS     test programs at once (default: VEL_JOBS)
#   VEL_TEST_TMPDIR   folder for the tests' temporary files (default: a new
#                     folder in /dev/shm where it is writable, else TMPDIR)
#   VEL_TEST_FUZZ=0   do not run the fuzz targets (scripts/fuzz.sh) after the tests
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$PWD"
bash scripts/install-deps.sh
BUILD_DIR="${VEL_TEST_BUILD_DIR:-build-test}"
JOBS="${VEL_JOBS:-$(nproc)}"
export QT_QPA_PLATFORM=offscreen
# A freed block waits in a quarantine of 32 MB instead of 256 before it is
# reused: a test program then touches less than half the memory (fewer page
# faults, less system time), and a use after free in a test, a few calls after
# the free, is still caught.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0:quarantine_size_mb=32}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# The program's own configuration (scripts/run.sh) leaves the tests out; it must configure too.
cmake -S . -B "$BUILD_DIR-program" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEL_BUILD_TESTS=OFF >/dev/null
# Line tables are all a sanitizer report needs; full debug information made
# each source about a tenth slower to compile and the programs slower to link.
# Sources are compiled in batches (VEL_UNITY_BUILD): a whole build parses the
# Qt, gtest and platform headers once per batch rather than once per source.
# The tests are compiled with clang: with the sanitizers and no optimisation
# it compiles the tree in about half the processor time GCC takes, and the
# program's own build (GCC, scripts/run.sh) keeps the other compiler's view.
# VEL_TEST_CC/VEL_TEST_CXX choose another compiler (e.g. gcc/g++).
TEST_CC="$(command -v "${VEL_TEST_CC:-clang}")"
TEST_CXX="$(command -v "${VEL_TEST_CXX:-clang++}")"
# CMake forgets every other setting when the compiler of a configured folder
# changes, so a folder made with another compiler is configured afresh.
if [ -f "$BUILD_DIR/CMakeCache.txt" ] &&
   ! grep -qx "CMAKE_CXX_COMPILER:[A-Z]*=$TEST_CXX" "$BUILD_DIR/CMakeCache.txt"; then
  rm -rf "$BUILD_DIR/CMakeCache.txt" "$BUILD_DIR/CMakeFiles"
fi
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVEL_SANITIZE=ON -DVEL_BUILD_TESTS=ON \
  -DCMAKE_C_COMPILER="$TEST_CC" -DCMAKE_CXX_COMPILER="$TEST_CXX" \
  -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 -DVEL_UNITY_BUILD="${VEL_UNITY_BUILD:-ON}" \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DVEL_WERROR=ON
# A compiler that dies without a word (killed when memory ran short beside
# other work) left a run red with no error to read: the build is tried once
# more on one job, which a true compile error fails again, in full.
if ! cmake --build "$BUILD_DIR" --parallel "$JOBS"; then
  echo "test build failed; once more on one job" >&2
  cmake --build "$BUILD_DIR" --parallel 1
fi
# The batches hide a source that forgets an include: the sources the last
# commits touched, and a slice of all that turns with each commit, are
# compiled once more, each on its own.
VEL_JOBS="$JOBS" bash scripts/check-sources.sh
# The test programs' temporary folders (their program folders and databases)
# live in memory where it can be had: on disk, every commit's sync made the
# test wait. Killing a program still leaves its files as a crash would.
TEST_TMP=""
# A small /dev/shm (64 MB in a container) would fill: 2 GB free at least.
if [ -z "${VEL_TEST_TMPDIR+x}" ] && [ -d /dev/shm ] && [ -w /dev/shm ] &&
   [ "$(df --output=avail -k /dev/shm 2>/dev/null | tail -1 | tr -d ' ')" -ge 2097152 ] 2>/dev/null; then
  TEST_TMP=$(mktemp -d /dev/shm/vel-tests-XXXXXX)
  trap 'rm -rf "$TEST_TMP"' EXIT
fi
# Half again as many programs as cores ran faster on 2 cores, but a program
# that repaints without end can then starve; one per core unless asked.
TEST_JOBS="${VEL_TEST_JOBS:-$JOBS}"
# A disk that fills while the tests run shows as odd crashes (a plugin
# mapped past the end of its short copy): say so before them.
FREE_KB="$(df --output=avail -k "$BUILD_DIR" 2>/dev/null | tail -1 | tr -d ' ')"
if [ -n "$FREE_KB" ] && [ "$FREE_KB" -lt 2097152 ] 2>/dev/null; then
  echo "warning: only $((FREE_KB / 1024)) MB free beside $BUILD_DIR; tests that write files may fail" >&2
fi
cd "$BUILD_DIR"
TMPDIR="${VEL_TEST_TMPDIR:-${TEST_TMP:-${TMPDIR:-/tmp}}}" \
  ctest --output-on-failure --parallel "$TEST_JOBS" --timeout 900
cd "$ROOT"
# Every reader of outside data under libFuzzer for a fixed time each, side by
# side (scripts/fuzz.sh); a finding fails the run. VEL_TEST_FUZZ=0 leaves it
# to the caller (.ci/run runs it beside the drive through the program).
if [ "${VEL_TEST_FUZZ:-1}" = 0 ]; then
  echo "fuzz targets left to the caller (VEL_TEST_FUZZ=0)"
else
  VEL_JOBS="$JOBS" bash scripts/fuzz.sh
fi
