#!/usr/bin/env bash
# Packs a program folder laid out by the install step into one
# self-extracting installer: a short shell header followed by a tar archive.
#   bash scripts/make-installer.sh <program folder> <installer file>
# What the program writes in its folder (database, settings, logs, update/,
# pictures of its own: the list in scripts/program-writes.txt, which the
# updater also keeps its files off) is left out of the archive.
#
# The installer, given a folder, installs there as scripts/install.sh does.
# Started without one, as the updater starts it from <program folder>/update/,
# it installs into the folder above it and starts VelClient again (through
# "VelUpdate RECOVER", as the desktop entry does). Files are
# unpacked beside their targets first and then renamed into place, so a
# running program keeps its old copy and a file is either old or whole new;
# a shipped print template goes into Report/ only where none of that name is.
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: make-installer.sh <program folder> <installer file>" >&2
  exit 2
fi
SOURCE="${1%/}"
OUT="$2"
HERE="$(cd "$(dirname "$0")" && pwd)"
[ -d "$SOURCE" ] || { echo "make-installer.sh: $SOURCE is not a folder" >&2; exit 2; }
[ -f "$SOURCE/VelClient" ] || { echo "make-installer.sh: $SOURCE holds no VelClient" >&2; exit 2; }

# One --exclude per pattern of the list; tar's "*" also matches "/" and a
# folder's exclusion takes what is below it, as the updater reads the list.
EXCLUDES=()
while IFS= read -r pattern || [ -n "$pattern" ]; do
  pattern="${pattern%$'\r'}"
  case "$pattern" in '' | '#'*) continue ;; esac
  EXCLUDES+=("--exclude=./$pattern")
done < "$HERE/program-writes.txt"
[ "${#EXCLUDES[@]}" -gt 0 ] || { echo "make-installer.sh: $HERE/program-writes.txt names nothing" >&2; exit 2; }

PART="$(mktemp "$(dirname "$OUT")/.installer.XXXXXX")"
trap 'rm -f "$PART"' EXIT
{
  cat <<'HEADER'
#!/usr/bin/env bash
# Brenmora installer: bash <this file> [program folder]
set -euo pipefail
SELF="$(readlink -f "$0")"
if [ $# -ge 1 ]; then
  TARGET="$1"
  RESTART=0
else
  # Started by the updater from <program folder>/update/.
  TARGET="$(dirname "$(dirname "$SELF")")"
  RESTART=1
fi
case "$TARGET" in
  /*) ;;
  *) TARGET="$PWD/$TARGET" ;;
esac
TARGET="${TARGET%/}"
case "$TARGET" in
  *$'\n'* | *$'\r'*) echo "installer: a folder name with a line break cannot be installed into" >&2; exit 2 ;;
esac
if [ -e "$TARGET" ] && { [ ! -d "$TARGET" ] || [ ! -O "$TARGET" ]; }; then
  echo "installer: $TARGET is not a folder of your own" >&2
  exit 2
fi
client_runs() {
  local exe
  for exe in /proc/[0-9]*/exe; do
    case "$(readlink "$exe" 2> /dev/null || true)" in
      "$TARGET/VelClient" | "$TARGET/VelClient (deleted)") return 0 ;;
    esac
  done
  return 1
}
STAGE=""
# Started by the updater, which ended the main program for it, the main
# program comes back whether the install worked or not.
finish() {
  [ -n "$STAGE" ] && rm -rf "$STAGE"
  if [ "$RESTART" = 1 ] && [ -x "$TARGET/VelUpdate" ]; then
    cd "$TARGET" && setsid "$TARGET/VelUpdate" RECOVER < /dev/null > /dev/null 2>&1 &
  elif [ "$RESTART" = 1 ] && [ -x "$TARGET/VelClient" ]; then
    cd "$TARGET" && setsid "$TARGET/VelClient" NORMALSTART < /dev/null > /dev/null 2>&1 &
  fi
}
trap finish EXIT
if [ "$RESTART" = 1 ]; then
  # The updater has just ended it; give it a moment to be gone.
  for _ in $(seq 100); do client_runs || break; sleep 0.1; done
fi
if client_runs; then
  echo "installer: VelClient of $TARGET is running: close it before installing." >&2
  exit 1
fi
mkdir -p "$TARGET"
STAGE="$(mktemp -d "$TARGET/.velinstall.XXXXXX")"
start="$(awk '/^__VEL_ARCHIVE_BELOW__$/ { print NR + 1; exit }' "$SELF")"
tail -n +"$start" "$SELF" | tar -xzf - -C "$STAGE" --no-same-owner
# Each new file's data reaches the disk before it is renamed over the old.
find "$STAGE" -type f -exec sync -d {} +

# Libraries and the rest first, the programs last.
mapfile -d '' files < <(cd "$STAGE" && find . \( -type f -o -type l \) -printf '%P\0' | sort -z)
ordered=()
for rel in "${files[@]}"; do
  case "$rel" in VelClient | VelUpdate | VelRptDesign) ;; *) ordered+=("$rel") ;; esac
done
for rel in VelRptDesign VelUpdate VelClient; do
  [ -e "$STAGE/$rel" ] && ordered+=("$rel")
done
# A folder where a file goes (or a file where a folder is wanted) stops the
# install before anything is moved. Paths are cut in the shell, not by a
# program per folder level: a few thousand of those took half a minute on
# a busy machine.
for rel in "${ordered[@]}"; do
  part="$TARGET/$rel"
  if [ -d "$part" ] && [ ! -L "$part" ]; then
    echo "installer: $part is a folder, not a file: nothing was installed" >&2
    exit 1
  fi
  while part="${part%/*}"; [ "${#part}" -gt "${#TARGET}" ]; do
    if [ -e "$part" ] && [ ! -d "$part" ]; then
      echo "installer: $part is not a folder: nothing was installed" >&2
      exit 1
    fi
  done
done
declare -A touched=()
for rel in "${ordered[@]}"; do
  case "$rel" in
    Report/*.grf) [ -e "$TARGET/$rel" ] && continue ;;
  esac
  dir="$TARGET/$rel"
  dir="${dir%/*}"
  [ -n "${touched["$dir"]+made}" ] || mkdir -p "$dir"
  mv -f -T "$STAGE/$rel" "$TARGET/$rel"
  touched["$dir"]=1
done
for dir in "${!touched[@]}"; do sync "$dir"; done

HEADER
  cat "$HERE/desktop-entry.sh"
  cat <<'HEADER'
ENTRY="$(write_desktop_entry "$TARGET")"
echo "Installed into $TARGET; the desktop entry is $ENTRY"
exit 0
__VEL_ARCHIVE_BELOW__
HEADER
  tar -czf - -C "$SOURCE" --owner=0 --group=0 --ignore-case "${EXCLUDES[@]}" .
} > "$PART"
chmod 755 "$PART"
mv -f "$PART" "$OUT"
trap - EXIT
