#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, VEL_FUZZ) and runs each from its
# committed seeds for a fixed time, side by side up to the job count. New
# inputs go to a scratch folder; the committed seeds stay as they are. A
# crash, a hang or a sanitizer report fails the step, and the input that did
# it is printed: keep it in tools/Fuzz/regressions/<target>/ once mended.
#   VEL_FUZZ_SECONDS  time per target (default 15)
#   VEL_JOBS          targets at once (default: the processor count)
#   VEL_FUZZ_ONLY     space-separated target names (default: all)
#   VEL_FUZZ_KEEP     folder to keep every run's log and new inputs in
#   VEL_FUZZ_FLAGS    more libFuzzer options, e.g. "-fork=1 -ignore_crashes=1"
#                     for a long run that collects every finding
#   VEL_FUZZ_SEED     libFuzzer seed (default 1: the same inputs every run; 0: a fresh one)
#   VEL_FUZZ_BUILD_ONLY=1  build the targets and stop
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$PWD"
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz targets skipped: clang++ is not installed (scripts/install-deps.sh installs it)"
  exit 0
fi
FUZZ_DIR="${VEL_FUZZ_BUILD_DIR:-build-fuzz}"
JOBS="${VEL_JOBS:-$(nproc)}"
SECONDS_EACH="${VEL_FUZZ_SECONDS:-15}"
TARGETS="${VEL_FUZZ_ONLY:-ServerReply Zip Spreadsheet Ini Gsm Broadcast ReportTemplate TransferBill BillSheet CloudOrder AppCatalogue CloudOrderList PictureList CardReply CloudAccount UpdatePlan ApplyJournal SyncApply}"

CC=clang CXX=clang++ cmake -S . -B "$FUZZ_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEL_FUZZ=ON \
  -DVEL_BUILD_TESTS=OFF -DVEL_UNITY_BUILD="${VEL_UNITY_BUILD:-ON}" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1" >/dev/null
cmake --build "$FUZZ_DIR" --target VelFuzzTargets --parallel "$JOBS"
# VEL_FUZZ_BUILD_ONLY=1: build the targets, run none (CI builds them early).
if [ "${VEL_FUZZ_BUILD_ONLY:-}" = 1 ]; then exit 0; fi

WORK="${VEL_FUZZ_KEEP:-$(mktemp -d)}"
mkdir -p "$WORK"
export FUZZ_DIR WORK SECONDS_EACH ROOT VEL_FUZZ_FLAGS
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0}"
export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen

run_one() {
  local name="$1" corpus
  if [ "$name" = SyncApply ]; then corpus="$ROOT/tools/SyncApplyFuzz/corpus"; else corpus="$ROOT/tools/Fuzz/corpus/$name"; fi
  mkdir -p "$WORK/$name/new" "$WORK/$name/found"
  # A single input taking 30 s on a loaded machine is a hang. A fixed seed
  # makes each run walk the same inputs, so CI fails on what the tree does,
  # not on luck; VEL_FUZZ_SEED=0 explores afresh (the long runs do).
  if "$FUZZ_DIR/bin/${name}Fuzz" -max_total_time="$SECONDS_EACH" -timeout=30 -max_len=65536 -print_final_stats=1 \
       -seed="${VEL_FUZZ_SEED:-1}" \
       -artifact_prefix="$WORK/$name/found/" ${VEL_FUZZ_FLAGS:-} "$WORK/$name/new" "$corpus" >"$WORK/$name/log" 2>&1; then
    echo "fuzz $name: $(grep -E '^stat::number_of_executed_units' "$WORK/$name/log" | awk '{print $2}') runs, no finding"
  else
    echo "fuzz $name FAILED; input kept in $WORK/$name/found:"
    ls "$WORK/$name/found"
    tail -60 "$WORK/$name/log"
    return 1
  fi
}
export -f run_one
status=0
printf '%s\n' $TARGETS | xargs -P "$JOBS" -I{} bash -c 'run_one {}' || status=1
[ -n "${VEL_FUZZ_KEEP:-}" ] || rm -rf "$WORK"
exit $status
