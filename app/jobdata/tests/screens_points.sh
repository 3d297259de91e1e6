#!/usr/bin/env bash
# Drives the program in a virtual display through the coordinate database of the sample job
# ("Demo", which starts without points) and saves a screenshot of each screen: the database
# opened from the data menu, left by Escape and opened again; three points typed into the
# store point dialog (name, code, northing, easting, elevation; the question about a code not in
# the code list answered No); point 1003 edited (code and elevation); point 1001 deleted after
# the question; the point search on its code tab finding the one point whose code holds "tree";
# the program killed and the job opened again, the database showing the two points left. After
# each change the points table is read back with python3-dbfread and must hold exactly the
# expected points and values. Like the shell's walks it runs on the bare X server and under
# openbox, in portrait and landscape, and stops at the first step whose window does not come or
# whose check fails. Needs xvfb-run, xdotool, ImageMagick's import, openbox and python3-dbfread.
#
# Not walked: opening the database by its key. The key (keyboard action 24) sends its command
# only on the survey screens, which the menus cannot reach yet.
#   app/jobdata/tests/screens_points.sh <build dir> [output folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=app/shell/tests/screens_lib.sh
source "$here/../../shell/tests/screens_lib.sh"

if [ "${1:-}" = --walk ]; then
  shift
  walk_setup "$@"
  table=$device/Projects/Demo/Demo.dbf
  check() {
    if eval "$2"; then echo "ok: $1"; else screens_fail "$1"; fi
  }
  # The points table as "name code north east elevation" lines, in name order.
  points() {
    /usr/bin/python3 - "$table" <<'EOF'
import sys, dbfread
rows = [(r["NAME"].strip(), r["CODE"], r["NORTH"], r["EAST"], r["ELEVATION"]) for r in dbfread.DBF(sys.argv[1])]
for row in sorted(rows):
    print("%s %s %.3f %.3f %.3f" % row)
EOF
  }
  table_is() {
    local want got
    want=$(printf '%s\n' "$@")
    got=$(points)
    [ "$got" = "$want" ] || { printf 'the points table holds:\n%s\n' "$got" >&2; return 1; }
  }
  # The coordinate database's bottom row: five button places of equal width, then the close key.
  place() {
    local w=$((W / 6 - 1))
    ((w > 100)) && w=100
    echo $((1 + $1 * (w + 1) + w / 2))
  }
  db_tap() { tap "$(place "$1")" -17; }  # 1 Edit, 2 Delete, 3 Add, 4 Find, 5 close
  # The three grid rows sit below the header; a tap in a row selects it.
  row_y() { echo $((44 + ($1 - 1) * 18)); }
  start() {
    start_program
    step="start tip"
    expect "Tip of the day" 20
    tap $SK_LEFT $SK_Y # OK
    step="job menu at start"
    expect "Varnel Layout"
  }
  open_database() {
    menu 3 6 # Data
    step="data menu"
    expect "Data management"
    shot "$1-data-menu"
    menu 0 5 # Points
    step="coordinate database from the data menu"
    expect "Coordinate database"
  }
  # One point typed into the store point dialog, which opens with the focus on the code.
  type_point() {
    key shift+Tab
    xdotool type --delay 30 "$1"
    key Tab ctrl+a
    xdotool type --delay 30 "$2"
    for v in "$3" "$4" "$5"; do
      key Tab ctrl+a
      xdotool type --delay 30 "$v"
    done
  }
  # Store: a code not in the job's feature list (FENCE, WALL) brings the question, answered No.
  store() {
    tap $SK_LEFT $SK_Y
    step="question about the code $1"
    expect "$2"
    [ -z "${3:-}" ] || shot "$3"
    tap $SK_RIGHT $SK_Y # No
  }

  start
  menu 0 1 # Open or new job (no recent job yet)
  step="job list"
  expect "Project manager"
  tap 100 77 # the Demo row
  tap $JL_OPEN $SK_Y
  step="main menu of Demo"
  expect "Demo"
  open_database 01
  shot 02-empty-database
  key Escape
  step="main menu after Escape"
  expect "Demo"
  open_database 03

  # Three points by hand.
  db_tap 3 # Add
  step="store point dialog"
  expect "Store point"
  type_point 1001 TREE 5000.000 2000.000 100.000
  shot 04-store-point-1001-typed
  tap $SK_LEFT $SK_Y # Store: TREE is in the job's feature list, so no question
  step="store point dialog for 1002"
  expect "Store point"
  shot 05-next-store-point-keeps-the-code
  type_point 1002 FENCE 5010.000 2010.000 101.500
  store FENCE "Store point" 06-code-not-in-code-list
  step="store point dialog for 1003"
  expect "Store point"
  type_point 1003 WALL 5020.000 2005.000 99.250
  store WALL "Store point"
  step="store point dialog after 1003"
  expect "Store point"
  tap $SK_RIGHT $SK_Y # Cancel ends the entry
  step="database after adding"
  expect "Coordinate database"
  shot 07-three-points-added
  check "three points in the points table" "table_is \
    '1001 TREE 5000.000 2000.000 100.000' '1002 FENCE 5010.000 2010.000 101.500' '1003 WALL 5020.000 2005.000 99.250'"

  # Point 1003: a new code and elevation.
  tap 150 "$(row_y 3)"
  db_tap 1 # Edit
  step="edit point dialog"
  expect "Edit point"
  key ctrl+a
  xdotool type --delay 30 OAKTREE
  key Tab Tab Tab ctrl+a
  xdotool type --delay 30 98.750
  shot 08-edit-point-1003
  store OAKTREE "Edit point"
  step="database after the edit"
  expect "Coordinate database"
  shot 09-point-1003-edited
  check "point 1003 edited in the points table" "table_is \
    '1001 TREE 5000.000 2000.000 100.000' '1002 FENCE 5010.000 2010.000 101.500' '1003 OAKTREE 5020.000 2005.000 98.750'"

  # Point 1001 deleted after the question.
  tap 150 "$(row_y 1)"
  db_tap 2 # Delete
  step="delete question"
  expect "Coordinate database"
  shot 10-delete-question
  tap $SK_LEFT $SK_Y # Yes
  step="database after the delete"
  expect "Coordinate database"
  shot 11-point-1001-deleted
  check "point 1001 gone from the points table" "table_is \
    '1002 FENCE 5010.000 2010.000 101.500' '1003 OAKTREE 5020.000 2005.000 98.750'"

  # Find by code: "tree" in any case and anywhere in the code finds OAKTREE only (the TREE point
  # is deleted).
  db_tap 4 # Find
  step="point search"
  expect "Find points"
  tap 83% 33 # the code tab; its field takes the focus
  sleep 0.5
  xdotool type --delay 40 tree
  shot 12-find-code-tab
  tap $SK_LEFT $SK_Y # Find
  step="search count"
  expect "Find points"
  shot 13-one-point-found
  tap $SK_LEFT $SK_Y # OK
  step="database after the search"
  expect "Coordinate database"
  shot 14-oaktree-row-selected
  db_tap 5 # close
  step="main menu after closing the database"
  expect "Demo"

  # The job goes with the program (killed: every change is on disk already) and is opened again
  # from the start menu.
  stop_program
  check "the points table unchanged after the kill" "table_is \
    '1002 FENCE 5010.000 2010.000 101.500' '1003 OAKTREE 5020.000 2005.000 98.750'"
  start
  menu 0 2 # Open Demo (the recent job)
  step="main menu of Demo after the restart"
  expect "Demo"
  open_database 15
  shot 16-reopened-job-two-points
  stop_program
  exit 0
fi

build="${1:?build directory}"
out="${2:-$build/jobdata-screens}"
run_walks "$0" "$build" "$out"
