#!/usr/bin/env bash
# Drives the program in a virtual display through what must survive a kill or a stop from
# outside, and saves a screenshot of each screen: Bearing chosen on the units page, the program
# killed and started again (Bearing kept); job information confirmed, then a kill (kept); a
# stop request on the main menu reached back from the map (SIGTERM: exit code 0, settings
# kept); a 300-character job name (refused with
# its reason, the recent job unchanged, nothing on disk). Like screens.sh it runs on the bare X
# server and under openbox, in portrait and landscape, and fails at the first step whose window
# does not come or whose check fails. Needs xvfb-run, xdotool, ImageMagick's import and openbox.
#   app/shell/tests/screens_data.sh <build dir> [output folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=app/shell/tests/screens_lib.sh
source "$here/screens_lib.sh"

if [ "${1:-}" = --walk ]; then
  shift
  walk_setup "$@"
  check() {
    if eval "$2"; then echo "ok: $1"; else screens_fail "$1"; fi
  }
  # The program up and past its start tip, at the job menu (N entries).
  start() {
    start_program
    step="start tip"
    expect "Tip of the day" 20
    tap $SK_LEFT $SK_Y # OK
    step="job menu at start"
    expect "Varnel Layout"
  }
  # Main menu -> Job -> Settings -> entry I of the settings menu.
  settings_entry() {
    menu 0 6 # Job
    step="job menu"
    expect "Varnel Layout"
    menu 2 3 # Settings
    step="settings menu"
    expect "Settings"
    menu "$1" 4
  }

  # Bearing on the units page of the sample job, then a kill.
  start
  menu 0 1 # Open or new job (no recent job yet)
  step="job list"
  expect "Project manager"
  tap 100 77 # the Demo row
  tap $JL_OPEN $SK_Y
  step="main menu of Demo"
  expect "Demo"
  settings_entry 0 # Job units
  step="units page"
  expect "Units"
  shot 01-units-page
  # The Direction list: in the lower row of the page in portrait, beside its label in landscape;
  # its list opens below it, Bearing the third entry.
  if ((W > H)); then dx=140 dy=171; else dx=193 dy=234; fi
  tap $dx $dy
  sleep 0.8
  tap $((dx - 40)) $((dy + 45)) # Bearing
  stays "Units"
  shot 02-bearing-chosen
  tap $SK_LEFT $SK_Y # OK
  step="main menu after the units"
  expect "Demo"
  settings_entry 2 # Job information
  step="job information"
  expect "Job information"
  tap 290 109
  sleep 0.3
  xdotool type --delay 30 SN4711
  shot 03-job-information
  tap $SK_LEFT $SK_Y # OK
  step="main menu after the job information"
  expect "Demo"
  stop_program # a kill
  ini=$device/Projects/Demo/Demo.ini
  check "Bearing in the job file after a kill" "grep -q '^Direction=2' '$ini'"
  check "job information in the job file after a kill" "grep -q '^InstrumentSN=SN4711' '$ini'"

  # A restart offers the recent job; it opens with Bearing kept.
  start
  shot 04-start-menu-after-kill
  menu 0 2 # Open Demo
  step="main menu of Demo after the restart"
  expect "Demo"
  settings_entry 0
  step="units page after the restart"
  expect "Units"
  shot 05-units-after-restart
  tap $SK_RIGHT $SK_Y # Cancel
  step="main menu after cancelling the units"
  expect "Demo"

  # A stop request from outside on the main menu that the map's Escape led back to (the menu
  # then runs inside the main window's return-to-menu command): the normal shut-down, exit
  # code 0, settings kept.
  tap $SK_LEFT $SK_Y # Map
  step="map before the stop request"
  expect "Varnel Layout - Demo"
  key Escape
  step="main menu from the map before the stop request"
  expect "Demo"
  shot 06-main-menu-before-sigterm
  kill -TERM "$pid"
  wait_program_end
  check "the program ends after SIGTERM" "[ $code -ne 255 ]"
  check "exit code 0 after SIGTERM (was $code)" "[ $code -eq 0 ]"
  check "recent job kept after SIGTERM" "grep -q '^RecentProject=Demo' '$device/Programs/Tarnwell.ini'"
  check "Bearing kept after SIGTERM" "grep -q '^Direction=2' '$ini'"

  # A 300-character job name is refused with its reason; nothing is made, the recent job stays.
  before=$(ls "$device/Projects")
  start
  menu 1 2 # Open or new job
  step="job list for the long name"
  expect "Project manager"
  tap $JL_NEW $SK_Y
  step="new job name"
  expect "New job"
  xdotool type --delay 2 "$(printf 'n%.0s' $(seq 1 300))"
  tap $SK_LEFT $SK_Y # OK on the name
  step="refusal of the long name"
  expect "New job"
  shot 07-long-name-refused
  stop_program
  after=$(ls "$device/Projects")
  check "nothing made for the long name" "[ \"$after\" = \"$before\" ]"
  check "recent job unchanged" "grep -q '^RecentProject=Demo' '$device/Programs/Tarnwell.ini'"
  exit 0
fi

build="${1:?build directory}"
out="${2:-$build/shell-screens-data}"
run_walks "$0" "$build" "$out"
