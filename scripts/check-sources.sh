#!/usr/bin/env bash
# Compiles sources one by one, syntax only, with the flags of the test build
# (scripts/test.sh): the build compiles them in batches, where a source that
# forgets an include is covered by the one before it.
#   scripts/check-sources.sh [--all | --tests | --since REV | file ...]
# Without arguments: the test sources and headers changed by the commits of
# the day before HEAD's (what a session of work touched); the program's own
# sources are compiled one by one in the optimised build (scripts/run.sh).
# --tests checks every test source, --all every source. VEL_JOBS: jobs at once.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${VEL_TEST_BUILD_DIR:-build-test}"
JOBS="${VEL_JOBS:-$(nproc)}"
DB="$BUILD_DIR/compile_commands.json"
if [ ! -f "$DB" ]; then
  echo "check-sources: $DB is missing; run scripts/test.sh first" >&2
  exit 2
fi
mode=changed
since=""
files=()
case "${1:-}" in
  --all) mode=all ;;
  --tests) mode=tests ;;
  --since) mode=since; since="$2" ;;
  "") ;;
  *) mode=files; files=("$@") ;;
esac
if [ "$mode" = changed ]; then
  day="$(git log -1 --format=%ct HEAD)"
  since="$(git log --format=%H --before=$((day - 86400)) -1 HEAD || true)"
  [ -n "$since" ] && mode=since || mode=tests
fi
if [ "$mode" = since ]; then
  mapfile -t files < <(git diff --name-only --diff-filter=AMR "$since" HEAD -- '*.cpp' '*.h' |
    grep -E '(^|/)tests/|^platform/testing/|^plugin/testhost/' || true)
fi
python3 scripts/check-sources.py "$DB" "$JOBS" "$mode" "${files[@]}"
