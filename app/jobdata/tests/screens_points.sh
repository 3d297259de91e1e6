#!/usr/bin/env bash
# Drives the program in a virtual display through the coordinate database of the sample job
# ("Demo", given 25 generated points first) and saves a screenshot of each screen: opened from
# the data menu, left by Escape, opened again; the point search on its code tab finding the
# TREE points; point 3 deleted after the question; the screen closed by its close key; the
# program killed and the job opened again, and the database showing the 24 points left (also read back
# from the points table with python3-dbfread). Needs xvfb-run, xdotool and ImageMagick.
#   app/jobdata/tests/screens_points.sh <build dir> [output folder]
set -euo pipefail
build="${1:?build directory}"
out="${2:-$build/jobdata-screens}"
root=$(cd "$(dirname "$0")/../../.." && pwd)
program="$build/bin/VarnelLayoutWM6"
demo="$build/app/jobdata/tw_jobdata_demo"
[ -x "$program" ] || { echo "missing $program" >&2; exit 1; }
[ -x "$demo" ] || { echo "missing $demo" >&2; exit 1; }
mkdir -p "$out"
device=$(mktemp -d)
trap 'rm -rf "$device"' EXIT
mkdir -p "$device/Programs/Help" "$device/Projects"
cp -r "$root/resources/sample/Projects/." "$device/Projects/"
cp -r "$root/resources/sample/Help/." "$device/Programs/Help/"
"$demo" table 25 "$device/Projects/Demo/Demo.dbf"

xvfb-run -a -s "-screen 0 480x640x24" bash -c '
  set -u
  program=$1 out=$2 device=$3
  export TW_DEVICE_ROOT=$device TW_SCREEN=480x640 QT_QPA_PLATFORM=xcb
  shot() { sleep 1.5; import -window root "$out/$1.png"; }
  click() { xdotool mousemove "$1" "$2" click 1; }
  failed=0
  check() { if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1" >&2; failed=1; fi; }
  points() { /usr/bin/python3 -c "import dbfread,sys; print(\" \".join(r[\"NAME\"].strip() for r in dbfread.DBF(sys.argv[1])))" "$device/Projects/Demo/Demo.dbf"; }
  "$program" & pid=$!; sleep 3; click 100 623; sleep 1   # past the start tip
  click 240 313; sleep 1.5; click 100 77; sleep 0.5; click 400 623; sleep 2   # open Demo
  click 240 331; sleep 1.5                # Data
  click 240 241; shot 01-points-from-data-menu
  xdotool key Escape; shot 02-escape-back-to-main-menu
  click 240 331; sleep 1.5; click 240 241; sleep 1.5
  click 360 623; sleep 1.5                # Find
  click 400 33; sleep 0.5                 # the code tab
  click 240 82; xdotool type --delay 40 tree
  shot 03-find-code-tab
  click 30 623; shot 04-find-count        # Find
  xdotool key Return; shot 05-tree-rows-selected
  click 150 80; sleep 0.5                 # the row of point 3
  click 200 623; shot 06-delete-question  # Delete
  click 30 623; shot 07-point-3-deleted   # Yes
  check "point 3 gone from the points table" "! points | grep -qw 3"
  check "24 points in the points table" "[ \$(points | wc -w) -eq 24 ]"
  click 440 623; shot 08-closed-back-to-main-menu
  # The job goes with the program (killed: what was deleted is on disk already) and is opened
  # again from the start menu.
  kill -9 $pid; wait $pid 2>/dev/null
  "$program" & pid=$!; sleep 3; click 100 623; sleep 1
  click 240 295; sleep 2                  # Open Demo (the recent job)
  click 240 331; sleep 1.5; click 240 241; shot 09-reopened-job-24-points
  kill -9 $pid; wait $pid 2>/dev/null
  exit $failed
' _ "$program" "$out" "$device"
