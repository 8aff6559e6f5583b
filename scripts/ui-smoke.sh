#!/usr/bin/env bash
# Starts the program as a user does (scripts/run.sh: the optimised build in
# build/, or in VEL_RUN_BUILD_DIR) on a virtual display over a fresh program
# folder, and drives it with xdotool as a new shop would: the first window is
# seen, a product is made in the product page, the keyboard cashier is
# switched on in the customer module's function set-up and opened from its
# tile, a barcode is scanned with Enter, the sale is settled with the keys the
# cashier shows (F9, F5), found in the sale list (F8) by its number, and the
# program is closed. The sale is then read from VelDB.db with sqlite3. Any
# miss fails with a screenshot.
#   VEL_JOBS             build jobs (default: the processor count)
#   VEL_UI_SMOKE_DIR     where the folder, pictures and log go
#                        (default: ui-smoke/ in the build folder)
#   VEL_UI_SMOKE_BOUND   seconds one step may wait for the program (default 90)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$PWD"
BUILD="${VEL_RUN_BUILD_DIR:-build}"
[[ "$BUILD" = /* ]] || BUILD="$ROOT/$BUILD"

if [ -z "${VEL_UI_SMOKE_INNER:-}" ]; then
  bash scripts/install-deps.sh
  OUT="${VEL_UI_SMOKE_DIR:-$BUILD/ui-smoke}"
  rm -rf "$OUT"
  mkdir -p "$OUT"
  # The program's own build, as scripts/run.sh makes it, before the display
  # starts: a build is no step a user waits for at the window.
  start=$SECONDS
  VEL_WERROR=ON VEL_RUN_BUILD_ONLY=1 bash scripts/run.sh
  echo "ui-smoke: program built in $((SECONDS - start)) s"
  # A display of its own (-a: the first free number); xvfb-run stops it.
  # A display server that was gone before the program could reach it (seen
  # once in many runs) is no fault of the program: the check runs once more
  # on a new display.
  for try in 1 2; do
    rc=0
    xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" \
      env VEL_UI_SMOKE_INNER=1 VEL_UI_SMOKE_DIR="$OUT" bash "$0" || rc=$?
    [ "$rc" -ne 0 ] && [ "$try" -eq 1 ] && grep -q "could not connect to display" "$OUT/program.log" 2>/dev/null ||
      exit "$rc"
    echo "ui-smoke: the virtual display could not be reached; once more on a new one" >&2
    find "$OUT" -mindepth 1 -maxdepth 1 ! -name program.log -exec rm -rf {} +
    mv "$OUT/program.log" "$OUT/program-first-try.log"
  done
fi

OUT="$VEL_UI_SMOKE_DIR"
BOUND="${VEL_UI_SMOKE_BOUND:-90}"
FOLDER="$OUT/folder"
DB="$FOLDER/VelDB.db"
LOG="$OUT/program.log"
PID=""
STEP="starting"

shot() { import -window root "$OUT/$1" 2>/dev/null || true; }
# A window as the screen shows it, with the small windows over it (tips,
# the cashier's totals row) that a picture of the window alone leaves black.
picture() {
  # shellcheck disable=SC2034 # set by the eval
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  import -window root -crop "${WIDTH}x${HEIGHT}+$X+$Y" +repage "$OUT/$2"
}

fail() {
  shot failure.png
  echo "ui-smoke FAILED at \"$STEP\": $*" >&2
  echo "ui-smoke: screenshot $OUT/failure.png, program log $LOG" >&2
  exit 1
}

# The program never outlives the check: closed by the test, else ended here.
stop_program() {
  [ -n "$PID" ] || return 0
  if kill -0 "$PID" 2>/dev/null; then
    kill -TERM "$PID" 2>/dev/null || true
    for _ in $(seq 1 100); do kill -0 "$PID" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$PID" 2>/dev/null || true
  fi
  wait "$PID" 2>/dev/null || true
  PID=""
}
trap stop_program EXIT
trap 'exit 130' INT TERM HUP

# Polls a condition (a command) until it holds or BOUND seconds have passed.
until_true() {
  local deadline=$((SECONDS + BOUND))
  while ! "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    kill -0 "$PID" 2>/dev/null || fail "the program ended (log: $LOG)"
    sleep 0.1
  done
}

visible() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }
shown() { [ -n "$(visible "$1")" ]; }
gone() { [ -z "$(visible "$1")" ]; }

# The colour of a point of a window, as #RRGGBB.
colour_at() {
  import -window "$1" -crop "1x1+$2+$3" +repage -depth 8 txt:- 2>/dev/null | grep -o '#[0-9A-F]\{6\}' | head -1
}
colour_is() { [ "$(colour_at "$1" "$2" "$3")" = "$4" ]; }

# The number of colours in a part of a window (w h x y).
colours_in() {
  import -window "$1" -crop "$2x$3+$4+$5" +repage png:- 2>/dev/null | identify -format '%k' - 2>/dev/null || echo 0
}
plain() { [ "$(colours_in "$@")" -eq 1 ]; }
drawn() { [ "$(colours_in "$@")" -gt 1 ]; }

sql() { sqlite3 -cmd '.timeout 5000' "$DB" "$1" 2>/dev/null; }
sql_is() { [ "$(sql "$1")" = "$2" ]; }

click() { xdotool mousemove --window "$1" "$2" "$3" click 1; }

# The windows shown now, one id a line.
shown_ids() { xdotool search --onlyvisible --name '' 2>/dev/null | sort; }
# A window that was not shown before (the ids then in $1).
new_window() { comm -13 <(echo "$1") <(shown_ids) | head -1; }
has_new_window() { [ -n "$(new_window "$1")" ]; }

# ---- a fresh program folder, laid out as an installation has it ----
STEP="program folder"
mkdir -p "$FOLDER" "$OUT/home" "$OUT/runtime"
chmod 700 "$OUT/runtime"
for f in Plugin images mainframe; do ln -s "$BUILD/bin/$f" "$FOLDER/$f"; done
# The print templates are the shop's to edit: a copy, never the build's own.
cp -r "$BUILD/bin/Report" "$FOLDER/Report"

STEP="start"
# The X display of xvfb-run, whatever platform the tests were given (.ci/run: offscreen).
QT_QPA_PLATFORM=xcb VEL_PROGRAM_FOLDER="$FOLDER" HOME="$OUT/home" XDG_RUNTIME_DIR="$OUT/runtime" VEL_JOBS="${VEL_JOBS:-}" \
  bash scripts/run.sh >"$LOG" 2>&1 &
PID=$!

# scripts/run.sh checks the build (nothing to do after the build above, but
# a source changed since is built again) and then becomes the program.
STEP="build check"
program_started() { [ "$(readlink "/proc/$PID/exe" 2>/dev/null)" = "$BUILD/bin/VelClient" ]; }
while ! program_started; do
  kill -0 "$PID" 2>/dev/null || fail "scripts/run.sh ended before it started the program (log: $LOG)"
  sleep 0.1
done

# ---- the first window a new user sees ----
STEP="first window"
until_true shown '^欢迎使用' || fail "no welcome window within $BOUND s"
WELCOME="$(visible '^欢迎使用')"
# The window is pictured until the picture has the window's size (a window
# just shown may still be laid out) and more than one colour.
PW=0 PH=0 PK=0 WIDTH=0 HEIGHT=0
first_window_pictured() {
  eval "$(xdotool getwindowgeometry --shell "$WELCOME")"
  import -window "$WELCOME" "$OUT/first-window.png" 2>/dev/null || return 1
  read -r PW PH PK < <(identify -format '%w %h %k\n' "$OUT/first-window.png")
  [ "$PW" = "$WIDTH" ] && [ "$PH" = "$HEIGHT" ] && [ "$PK" -gt 1 ]
}
until_true first_window_pictured ||
  fail "the first window's picture is ${PW}x${PH} in $PK colours, the window ${WIDTH}x${HEIGHT} ($OUT/first-window.png)"
MAIN="$(visible '^Brenmora')"
[ -n "$MAIN" ] || fail "no main window beside the welcome window"
eval "$(xdotool getwindowgeometry --shell "$MAIN")"
{ [ "$WIDTH" -ge 800 ] && [ "$HEIGHT" -ge 600 ]; } || fail "the main window is ${WIDTH}x${HEIGHT}"
timeout "$BOUND" xdotool windowfocus --sync "$WELCOME" || fail "the welcome window took no keyboard"
xdotool key Escape
until_true gone '^欢迎使用' || fail "Escape left the welcome window open"
picture "$MAIN" main-window.png

# ---- a product made in the product page ----
STEP="new product"
BLUE="#2F80ED"
click "$MAIN" 199 53 # the goods module
until_true colour_is "$MAIN" 180 382 "$BLUE" || fail "the goods module shows no new-product tile"
click "$MAIN" 193 395
until_true colour_is "$MAIN" 107 143 "#E5484D" || fail "the new-product page did not open"
click "$MAIN" 354 210
xdotool type --delay 30 'Green tea'
click "$MAIN" 285 313
xdotool type --delay 30 6902002
click "$MAIN" 245 348
xdotool type --delay 30 4.20
click "$MAIN" 245 418
xdotool type --delay 30 20
xdotool mousemove --window "$MAIN" 600 450 click --repeat 10 --delay 30 5
until_true colour_is "$MAIN" 200 500 "$BLUE" || fail "the product page's save button did not come into view"
click "$MAIN" 245 511
until_true sql_is "SELECT ProdName||'|'||printf('%g|%g',SalePrice,CurStock) FROM T_Prod WHERE ProdCode='6902002'" \
  "Green tea|4.2|20" || fail "the product was not saved: $(sql "SELECT ProdName,ProdCode,SalePrice,CurStock FROM T_Prod")"

# ---- the keyboard cashier switched on in the customer module's set-up ----
STEP="switch on the cashier"
click "$MAIN" 43 53 # the customer module
click "$MAIN" 615 142 # its function set-up
until_true shown '^功能设置$' || fail "the function set-up did not open"
SETUP="$(visible '^功能设置$')"
# The switched-off functions are listed last, the cashier first of them and
# the four service-shop pages after them: at the list's end, two notches of
# the wheel back (three rows each) show the cashier third from the top.
xdotool mousemove --window "$SETUP" 500 200 click --repeat 15 --delay 30 5
xdotool mousemove --window "$SETUP" 500 200 click --repeat 2 --delay 30 4
before="$(shown_ids)"
click "$SETUP" 688 119
until_true has_new_window "$before" || fail "the cashier's row offered no places"
MENU="$(new_window "$before")"
click "$MENU" 60 12 # "显示到主界面中"
until_true sql_is "SELECT FuncStyle FROM S_Func WHERE FuncCode='FKHXSD03'" 2 ||
  fail "the cashier was not switched on (FuncStyle $(sql "SELECT FuncStyle FROM S_Func WHERE FuncCode='FKHXSD03'"))"
click "$SETUP" 731 12
until_true gone '^功能设置$' || fail "the function set-up stayed open"

# ---- a sale at the keyboard cashier ----
STEP="cashier"
until_true colour_is "$MAIN" 255 478 "$BLUE" || fail "the customer module shows no cashier tile"
click "$MAIN" 266 490
until_true colour_is "$MAIN" 430 515 "$BLUE" || fail "the cashier did not open"
xdotool type --delay 30 6902002
xdotool key Return
until_true drawn "$MAIN" 800 20 40 238 || fail "the scanned code made no line"
picture "$MAIN" cashier.png
xdotool key F9
until_true shown '^结账$' || fail "F9 opened no payment window"
PAY="$(visible '^结账$')"
# The received amount's edit selects its text a moment after it has the
# focus; what is typed before would be selected and replaced.
until_true colour_is "$PAY" 135 254 "#308CC6" || fail "the received amount was never selected"
xdotool type --delay 30 10
picture "$PAY" payment.png
xdotool key F5
until_true gone '^结账$' || fail "F5 left the payment window open"
until_true sql_is "SELECT count(*) FROM T_Sale" 1 || fail "the sale was not saved"
CODE="$(sql "SELECT BillCode FROM T_Sale")"

# ---- the sale found in the sale list ----
STEP="sale list"
xdotool key F8
until_true colour_is "$MAIN" 43 200 "#E5484D" || fail "F8 opened no sale list"
click "$MAIN" 497 161
xdotool key ctrl+a
xdotool type --delay 30 NOSUCHBILL
xdotool key alt+s
until_true plain "$MAIN" 815 37 28 275 || fail "a search for a bill that does not exist still lists one"
click "$MAIN" 497 161
xdotool key ctrl+a
xdotool type --delay 30 "$CODE"
xdotool key alt+s
until_true drawn "$MAIN" 815 37 28 275 || fail "the sale $CODE is not in the sale list"
picture "$MAIN" sale-list.png

# ---- closed as a user closes it ----
STEP="close"
click "$MAIN" 857 11
deadline=$((SECONDS + BOUND))
while kill -0 "$PID" 2>/dev/null; do
  [ "$SECONDS" -lt "$deadline" ] || fail "the program did not end after its window closed"
  sleep 0.1
done
wait "$PID" || fail "the program ended with status $?"
PID=""

# ---- what the sale stored ----
STEP="database"
want() { # what the query must give, what it is
  local got
  got="$(sql "$2")"
  [ "$got" = "$1" ] || fail "$2 gave \"$got\", not \"$1\""
}
want 1 "SELECT count(*) FROM T_Sale"
want "$CODE|4.2|4.2" "SELECT BillCode||'|'||printf('%g|%g',BillAmount,GetAmount) FROM T_Sale"
want "Green tea|1|4.2" \
  "SELECT SaleContent||'|'||printf('%g|%g',SaleCount,SaleAmount) FROM T_SaleList WHERE SaleBillCode='$CODE'"
want 19 "SELECT printf('%g',CurStock) FROM T_Prod WHERE ProdCode='6902002'"
want "4.2|现金" "SELECT printf('%g',sum(RecAmount))||'|'||AccountName FROM T_Receipts WHERE BillCode='$CODE'"
want 4.2 "SELECT printf('%g',CurAmount) FROM T_Account WHERE AccName='现金'"
echo "ui-smoke: passed; sale $CODE in $DB, pictures in $OUT"
