#!/usr/bin/env bash
# The install step on the test build: the folder's layout, an updater that
# names no library of the suite, a desktop entry that validates, a second
# install that keeps what the program wrote, the refusal while the folder's
# VelClient runs, and an installer made from the folder.
#   install-test.sh <build folder> <source folder>
set -uo pipefail
BUILD="$1"
SOURCE="$2"
T="$(mktemp -d "${TMPDIR:-/tmp}/vel-install.XXXXXX")"
trap 'kill $held 2>/dev/null; wait $held 2>/dev/null; rm -rf "$T"' EXIT
held=""
SHOP="$T/my shop"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

install_shop() {
  HOME="$T/home" XDG_DATA_HOME="" VEL_INSTALL_BUILD_DIR="$BUILD" bash "$SOURCE/scripts/install.sh" "$SHOP" > "$T/install.log" 2>&1
}

install_shop || { cat "$T/install.log"; fail "the first install"; }

# The layout of build/bin.
for f in VelClient VelUpdate VelRptDesign libVelBase.so libVelCommon.so libVelControl.so libVelUi.so \
         images/velupdate/header.png images/velupdate/line.png mainframe/skin/dialog/logo128.png; do
  [ -f "$SHOP/$f" ] || fail "missing $f"
done
for p in VelClient VelUpdate VelRptDesign; do [ -x "$SHOP/$p" ] || fail "$p is not a program"; done
plugins=$(cd "$BUILD/bin" && find Plugin -path 'Plugin/Vel.Test' -prune -o -name '*.so' -print | sort)
[ -n "$plugins" ] || fail "the build has no plug-ins to install"
for p in $plugins; do [ -f "$SHOP/$p" ] || fail "missing $p"; done
[ -e "$SHOP/Plugin/Vel.Test" ] && fail "the tests' plug-in was installed"
for f in "$SHOP"/*Bench* "$SHOP"/*Soak*; do [ -e "$f" ] && fail "a benchmark was installed: $f"; done
grf_count() { find "$1" -maxdepth 1 -name '*.grf' | wc -l; }
shipped=$(grf_count "$BUILD/bin/Report")
[ "$(grf_count "$SHOP/Report")" -eq "$shipped" ] || fail "Report/ lacks templates"
cmp -s "$BUILD/bin/images/velupdate/header.png" "$SHOP/images/velupdate/header.png" || fail "pictures differ"

# The updater takes no library of the suite.
needed=$(readelf -d "$SHOP/VelUpdate" | grep NEEDED)
echo "$needed" | grep -q 'libVel' && fail "VelUpdate needs a library of the suite: $needed"
client_needed=$(readelf -d "$SHOP/VelClient" | grep NEEDED)
echo "$client_needed" | grep -q 'libVelBase' || fail "the check above would not see a suite library"

# The desktop entry.
ENTRY="$T/home/.local/share/applications/brenmora.desktop"
if [ -f "$ENTRY" ]; then
  desktop-file-validate "$ENTRY" || fail "the desktop entry does not validate"
  grep -qx "Exec=\"$SHOP/VelUpdate\" RECOVER" "$ENTRY" || fail "Exec: $(grep ^Exec "$ENTRY")"
  grep -qx "Path=$SHOP" "$ENTRY" || fail "Path: $(grep ^Path "$ENTRY")"
  icon=$(sed -n 's/^Icon=//p' "$ENTRY")
  [ -f "$icon" ] || fail "the icon $icon is missing"
else
  fail "no desktop entry"
fi

# A second install keeps what the program wrote and the edited template.
mapfile -t templates < <(find "$SHOP/Report" -maxdepth 1 -name '*.grf' -printf '%f\n' | sort)
if [ "${#templates[@]}" -lt 2 ]; then
  fail "too few templates to try a second install with"
  templates=(missing-a.grf missing-b.grf)
fi
template="${templates[0]}"
printf 'edited by the shop' > "$SHOP/Report/$template"
removed="${templates[1]}"
rm "$SHOP/Report/$removed"
printf 'shop data' > "$SHOP/VelDB.db"
printf '[SYSCONFIG]\nSHOPNAME=小王\n' > "$SHOP/VelClient.ini"
mkdir -p "$SHOP/update" "$SHOP/userPicFolder"
printf 'pending' > "$SHOP/update/upd.JSON"
printf 'picture' > "$SHOP/userPicFolder/P1.jpg"
install_shop || { cat "$T/install.log"; fail "the second install"; }
[ "$(cat "$SHOP/Report/$template")" = "edited by the shop" ] || fail "the edited template was replaced"
cmp -s "$BUILD/bin/Report/$removed" "$SHOP/Report/$removed" || fail "a missing template was not put back"
[ "$(cat "$SHOP/VelDB.db")" = "shop data" ] || fail "VelDB.db changed"
grep -q 'SHOPNAME=小王' "$SHOP/VelClient.ini" || fail "VelClient.ini changed"
if [ ! -f "$SHOP/update/upd.JSON" ] || [ ! -f "$SHOP/userPicFolder/P1.jpg" ]; then fail "the program's folders changed"; fi

# Refused while the folder's VelClient runs.
cp "$(command -v sleep)" "$T/sleep-copy"
cp "$SHOP/VelClient" "$T/VelClient.real"
cp "$T/sleep-copy" "$SHOP/VelClient"
"$SHOP/VelClient" 300 &
held=$!
if install_shop; then
  fail "installed while VelClient ran"
else
  # One plain sentence, not a failed build step.
  grep -qx "Brenmora is running from $SHOP. Close it (and wait until it has ended), then run this command again. Nothing was changed." "$T/install.log" \
    || fail "the refusal does not say why plainly: $(tail -3 "$T/install.log")"
  grep -q "CMake Error" "$T/install.log" && fail "the refusal reads as a build failure"
fi
[ "$(cat "$SHOP/VelDB.db")" = "shop data" ] || fail "VelDB.db changed by the refused install"
kill "$held"; wait "$held" 2>/dev/null; held=""
install_shop || fail "the install after VelClient ended"
cmp -s "$BUILD/bin/VelClient" "$SHOP/VelClient" || fail "VelClient not installed again"

# The installed program starts with this machine's libraries and loads its
# plug-ins, as the updater asks of a new one before placing it, without
# touching the shop's database.
(cd "$SHOP" && QT_QPA_PLATFORM=offscreen timeout 120 ./VelClient CHECKSTART > "$T/check.log" 2>&1) ||
  fail "the installed VelClient does not pass its start check: $(tail -3 "$T/check.log")"
[ "$(cat "$SHOP/VelDB.db")" = "shop data" ] || fail "the start check opened the shop's database"

# A self-extracting installer made from a copy of the installed folder
# installs into another folder as the install step does: what the program
# wrote in the first folder is not packed, and the other folder keeps its
# own. The copy has the installed folder's every file and folder, but a
# large file holds only its own name: packing, unpacking and syncing the
# test build's programs took minutes on a loaded machine and proves no more.
mkdir -p "$SHOP/CSDataUp" "$SHOP/MobData"
printf 'packet' > "$SHOP/CSDataUp/p1.dat"
printf 'mobile' > "$SHOP/MobData/m1.txt"
printf 'wal' > "$SHOP/PrintDB.db-wal"
PACKED="$T/packed shop"
mkdir -p "$PACKED"
(cd "$SHOP" && find . -mindepth 1 -type d -printf '%P\0') | (cd "$PACKED" && xargs -0 -r mkdir -p)
(cd "$SHOP" && find . -type l -printf '%P\0') | (cd "$SHOP" && xargs -0 -r cp -P --parents -t "$PACKED")
(cd "$SHOP" && find . -type f -size -65k -printf '%P\0') | (cd "$SHOP" && xargs -0 -r cp -p --parents -t "$PACKED")
while IFS= read -r -d '' f; do
  printf 'the large file %s\n' "$f" > "$PACKED/$f"
  chmod --reference="$SHOP/$f" "$PACKED/$f"
done < <(cd "$SHOP" && find . -type f -size +64k -printf '%P\0')
[ "$(cd "$SHOP" && find . | sort)" = "$(cd "$PACKED" && find . | sort)" ] || fail "the copy to pack lacks entries of the folder"
bash "$SOURCE/scripts/make-installer.sh" "$PACKED" "$T/setup.run" > "$T/make.log" 2>&1 || { cat "$T/make.log"; fail "making an installer"; }
OTHER="$T/other shop"
mkdir -p "$OTHER/Report"
printf 'their edit' > "$OTHER/Report/$template"
printf 'their data' > "$OTHER/VelDB.db"
if HOME="$T/home2" XDG_DATA_HOME="" "$T/setup.run" "$OTHER" > "$T/installer.log" 2>&1; then
  while IFS= read -r -d '' f; do
    cmp -s "$PACKED/$f" "$OTHER/$f" || fail "the installer did not put $f in place"
  done < <(cd "$PACKED" && find . -type f ! -path './update/*' ! -path './userPicFolder/*' ! -name 'VelDB.db*' \
             ! -name '*.ini' ! -path "./Report/$template" ! -path './CSDataUp/*' ! -path './MobData/*' \
             ! -name 'PrintDB.db*' ! -name 'log*.txt' -print0)
  for p in VelClient VelUpdate VelRptDesign; do [ -x "$OTHER/$p" ] || fail "$p installed by the installer is not a program"; done
  for f in update userPicFolder VelClient.ini CSDataUp MobData PrintDB.db-wal; do
    [ -e "$OTHER/$f" ] && fail "the installer carried $f of the first folder"
  done
  [ "$(cat "$OTHER/VelDB.db")" = "their data" ] || fail "the installer changed VelDB.db"
  [ "$(cat "$OTHER/Report/$template")" = "their edit" ] || fail "the installer replaced an edited template"
  compgen -G "$OTHER/.velinstall.*" > /dev/null && fail "the installer left its unpacked files"
  grep -qx "Exec=\"$OTHER/VelUpdate\" RECOVER" "$T/home2/.local/share/applications/brenmora.desktop" ||
    fail "the installer's desktop entry: $(grep ^Exec "$T/home2/.local/share/applications/brenmora.desktop")"
else
  cat "$T/installer.log"
  fail "the installer"
fi

# A folder standing where a file of the installer goes stops it before it
# moves anything.
BLOCKED="$T/blocked shop"
mkdir -p "$BLOCKED/VelClient"
printf 'kept' > "$BLOCKED/libVelBase.so"
if HOME="$T/home2" XDG_DATA_HOME="" "$T/setup.run" "$BLOCKED" > "$T/installer.log" 2>&1; then
  fail "installed with a folder where VelClient goes"
fi
grep -q "nothing was installed" "$T/installer.log" || fail "the refusal does not say why: $(tail -2 "$T/installer.log")"
[ "$(cat "$BLOCKED/libVelBase.so")" = "kept" ] || fail "a refused installer replaced a file"
compgen -G "$BLOCKED/.velinstall.*" > /dev/null && fail "a refused installer left its unpacked files"

if [ "$failures" -ne 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "install step: all checks passed"
