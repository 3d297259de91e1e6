#!/usr/bin/env bash
# Drives the program in a virtual display through what must survive a kill or a stop from
# outside, and saves a screenshot of each screen: Bearing chosen on the units page, the program
# killed and started again (Bearing kept); job information confirmed, then a kill (kept); a
# stop request (SIGTERM: exit code 0, settings kept); a 300-character job name (refused with
# its reason, the recent job unchanged, nothing on disk). The same display, tools and pointer
# helpers as screens.sh; needs xvfb-run, xdotool and ImageMagick's import.
#   app/shell/tests/screens_data.sh <build dir> [output folder]
set -euo pipefail
build="${1:?build directory}"
out="${2:-$build/shell-screens-data}"
root=$(cd "$(dirname "$0")/../../.." && pwd)
program="$build/bin/VarnelLayoutWM6"
[ -x "$program" ] || { echo "missing $program" >&2; exit 1; }
mkdir -p "$out"
device=$(mktemp -d)
trap 'rm -rf "$device"' EXIT
mkdir -p "$device/Programs/Help" "$device/Projects"
cp -r "$root/resources/sample/Projects/." "$device/Projects/"
cp -r "$root/resources/sample/Help/." "$device/Programs/Help/"

xvfb-run -a -s "-screen 0 480x640x24" bash -c '
  set -u
  program=$1 out=$2 device=$3
  export TW_DEVICE_ROOT=$device TW_SCREEN=480x640 QT_QPA_PLATFORM=xcb
  shot() { sleep 1.5; import -window root "$out/$1.png"; }
  click() { xdotool mousemove "$1" "$2" click 1; }
  failed=0
  check() { if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1" >&2; failed=1; fi; }
  start() { "$program" & pid=$!; sleep 3; click 100 623; sleep 1; }  # past the start tip
  units() { click 240 223; sleep 1; click 240 349; sleep 1; click 240 259; }  # Job, Settings, Job units

  # Bearing on the units page of the sample job, then a kill.
  start
  click 240 313; sleep 1.5             # Open or new job (no recent job yet)
  click 100 77; sleep 0.5              # the Demo row
  click 400 623; sleep 2               # Open
  units; shot 01-units-page
  click 193 234; sleep 1               # the Direction list
  click 150 279                        # Bearing
  shot 02-bearing-chosen
  click 30 623; sleep 1                # OK
  click 240 223; sleep 1; click 240 349; sleep 1; click 240 331   # Job, Settings, Job information
  shot 03-job-information
  click 290 109; sleep 0.3; xdotool type --delay 30 SN4711
  click 30 623; sleep 1                # OK
  kill -9 $pid; wait $pid 2>/dev/null
  ini=$device/Projects/Demo/Demo.ini
  check "Bearing in the job file after a kill" "grep -q \"^Direction=2\" \"$ini\""
  check "job information in the job file after a kill" "grep -q \"^InstrumentSN=SN4711\" \"$ini\""

  # A restart opens the recent job with Bearing kept.
  start
  shot 04-start-menu-after-kill
  click 240 295; sleep 2               # Open Demo
  units; shot 05-units-after-restart
  click 360 623; sleep 1               # Cancel

  # A stop request from outside: the normal shut-down, exit code 0, settings kept.
  kill -TERM $pid
  for i in 1 2 3 4 5 6 7 8 9 10; do kill -0 $pid 2>/dev/null || break; sleep 0.5; done
  if kill -0 $pid 2>/dev/null; then echo "FAILED: still running after SIGTERM" >&2; kill -9 $pid; failed=1; fi
  wait $pid; code=$?
  check "exit code 0 after SIGTERM (was $code)" "[ $code -eq 0 ]"
  check "recent job kept after SIGTERM" "grep -q \"^RecentProject=Demo\" \"$device/Programs/Tarnwell.ini\""

  # A 300-character job name is refused with its reason; nothing is made, the recent job stays.
  before=$(ls "$device/Projects")
  start
  click 240 331; sleep 1.5             # Open or new job
  click 290 623; sleep 1.5             # New
  xdotool type --delay 2 "$(printf "n%.0s" $(seq 1 300))"
  click 100 623                        # OK on the name
  shot 06-long-name-refused
  kill -9 $pid; wait $pid 2>/dev/null
  after=$(ls "$device/Projects")
  check "nothing made for the long name" "[ \"\$after\" = \"\$before\" ]"
  check "recent job unchanged" "grep -q \"^RecentProject=Demo\" \"$device/Programs/Tarnwell.ini\""
  exit $failed
' _ "$program" "$out" "$device"
echo "screens in $out"
