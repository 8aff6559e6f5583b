#!/usr/bin/env bash
# Builds the synchronisation test programs with ThreadSanitizer (clang,
# VEL_TSAN, no AddressSanitizer) in build-tsan/ and runs them: the workers
# that upload and download packets against the window's thread and the
# database. A race or a lock misuse that ThreadSanitizer reports fails the
# run. A report from inside Qt or a system library (not instrumented) goes
# into scripts/tsan.supp with its reason, never one from this tree.
# About ten minutes on 8 cores from an empty cache, so not part of .ci/run.
#   VEL_JOBS   build jobs (default: the processor count)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$PWD"
bash scripts/install-deps.sh
BUILD_DIR="${VEL_TSAN_BUILD_DIR:-build-tsan}"
JOBS="${VEL_JOBS:-$(nproc)}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVEL_TSAN=ON -DVEL_BUILD_TESTS=ON \
  -DCMAKE_C_COMPILER="$(command -v clang)" -DCMAKE_CXX_COMPILER="$(command -v clang++)" \
  -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 -DVEL_UNITY_BUILD="${VEL_UNITY_BUILD:-ON}" >/dev/null
cmake --build "$BUILD_DIR" --parallel "$JOBS" --target client_sync_tests SyncPeer
export QT_QPA_PLATFORM=offscreen
export VEL_BIN_DIR="$ROOT/$BUILD_DIR/bin" VEL_SOURCE_DIR="$ROOT"
SUPP=""
[ -s "$ROOT/scripts/tsan.supp" ] && SUPP=" suppressions=$ROOT/scripts/tsan.supp"
# Every report is printed (not only the first), and each fails the program
# (ThreadSanitizer's exit code); the peer programs the two-PC test starts
# fail the same way, which fails that test.
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=0 second_deadlock_stack=1$SUPP}"
cd "$BUILD_DIR/tests"
TMPDIR="${VEL_TEST_TMPDIR:-${TMPDIR:-/tmp}}" ./client_sync_tests
