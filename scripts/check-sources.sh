#!/usr/bin/env bash
# Compiles sources one by one, syntax only, with the flags of the test build
# (scripts/test.sh): the builds compile them in batches, where a source that
# forgets an include is covered by the one before it.
#   scripts/check-sources.sh [--all | --tests | --since REV | file ...]
# Without arguments (what CI runs): the sources, and the test headers,
# changed by the last VEL_CHECK_COMMITS commits (default 5) of the line of
# first parents that ends at HEAD (the last merges and commits of main), and
# one slice of every source: the sources fall by the checksum of their path
# into VEL_CHECK_SLICES slices (default 24), and HEAD's number on that line
# picks the slice. Runs on that many commits in a row have thus compiled every
# source alone, and a change is compiled alone by any run of the next few
# commits. --tests checks every test source, --all every source.
# VEL_JOBS: jobs at once.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${VEL_TEST_BUILD_DIR:-build-test}"
JOBS="${VEL_JOBS:-$(nproc)}"
DB="$BUILD_DIR/compile_commands.json"
if [ ! -f "$DB" ]; then
  echo "check-sources: $DB is missing; run scripts/test.sh first" >&2
  exit 2
fi
mode=recent
since=""
files=()
case "${1:-}" in
  --all) mode=all ;;
  --tests) mode=tests ;;
  --since) mode=since; since="$2" ;;
  "") ;;
  *) mode=files; files=("$@") ;;
esac
slice=()
if [ "$mode" = recent ]; then
  commits="${VEL_CHECK_COMMITS:-5}"
  slices="${VEL_CHECK_SLICES:-24}"
  number="$(git rev-list --first-parent --count HEAD)"
  slice=(--slice "$slices" "$((number % slices))")
  # A shallow clone or a young tree: from the first commit there is.
  since="$(git rev-parse -q --verify "HEAD~$commits^{commit}" || git rev-list --max-parents=0 HEAD | tail -1)"
  echo "check-sources: the changes of $(git rev-parse --short "$since")..HEAD and slice $((number % slices)) of $slices"
  mode=since
fi
if [ "$mode" = since ]; then
  # Test headers are checked alone too; the program's headers only as their
  # sources include them.
  mapfile -t files < <(git diff --name-only --diff-filter=AMR "$since" HEAD -- '*.cpp' '*.h' |
    grep -E '\.cpp$|(^|/)tests/|^platform/testing/|^plugin/testhost/' || true)
  mode=files
fi
python3 scripts/check-sources.py "$DB" "$JOBS" "$mode" "${slice[@]}" "${files[@]}"
