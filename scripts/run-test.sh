#!/usr/bin/env bash
# Runs one test program for ctest. LeakSanitizer's tracer now and then
# crashes at exit ("Tracer caught signal 11") after every test has passed:
# the leak check did not run, so the program runs again (at most twice
# more: on a loaded machine the crash can come twice in a row), rather than
# the run failing on it or passing unchecked. Any other failure stands.
set -u
out=$(mktemp)
rc=0
for attempt in 1 2 3; do
  "$@" 2>&1 | tee "$out"
  rc=${PIPESTATUS[0]}
  if [ "$rc" -ne 0 ] && [ "$attempt" -lt 3 ] && grep -q "LeakSanitizer has encountered a fatal error" "$out" &&
     grep -q "^\[  PASSED  \]" "$out" && ! grep -q "^\[  FAILED  \]" "$out"; then
    echo "run-test: LeakSanitizer's tracer failed at exit after every test passed; running the program again"
    continue
  fi
  break
done
rm -f "$out"
exit "$rc"
