#!/usr/bin/env bash
# Makes the README's pictures anew from the tests that draw them (their own
# small shops) and copies them into docs/. Run after scripts/test.sh, or give
# another test build folder as VEL_TEST_BUILD_DIR.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$PWD"
BUILD_DIR="${VEL_TEST_BUILD_DIR:-build-test}"
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  echo "No test build in $BUILD_DIR: run scripts/test.sh first." >&2
  exit 1
fi
cmake --build "$BUILD_DIR" --parallel "${VEL_JOBS:-$(nproc)}" \
  --target client_tests customer_saleeditor_tests customer_pos_tests
export QT_QPA_PLATFORM=offscreen
export VEL_BIN_DIR="$ROOT/$BUILD_DIR/bin"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0}"
OUT="$ROOT/$BUILD_DIR/test-output"
rm -f "$OUT/docs/main_window.png" "$OUT/sale_editor_lines.png" "$OUT/pos_cashier.png"
LOG="$OUT/docs-pictures.log"
mkdir -p "$OUT"
if ! (cd "$BUILD_DIR" &&
  ./tests/client_tests --gtest_filter='RealPluginsTest.*' &&
  ./tests/customer_saleeditor_tests --gtest_filter='SaleBillDlgTest.ABillTypedByKeysIsSavedWithEverythingItMoves' &&
  ./tests/customer_pos_tests --gtest_filter='CashierTest.KeysSellABillPaidInCashWithChange') >"$LOG" 2>&1; then
  cat "$LOG" >&2
  echo "A test that draws a picture failed (above)." >&2
  exit 1
fi
mkdir -p docs
cp "$OUT/docs/main_window.png" docs/main-window.png
cp "$OUT/sale_editor_lines.png" docs/sale-bill.png
cp "$OUT/pos_cashier.png" docs/cashier.png
echo "docs/main-window.png docs/sale-bill.png docs/cashier.png made anew"
