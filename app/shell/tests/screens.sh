#!/usr/bin/env bash
# Drives the program in a virtual display and saves a screenshot of each screen: start tip, job
# menu, job list, new job name, its units page, main menu of the new job, job list again, main
# menu of the opened sample job; the map screen and back to the main menu (by its menu key, by
# Escape and by Enter); program settings opened from the job menu's settings and closed again
# (back to the job menu); a help page opened and closed; the exit question; and a second start
# while the first runs.
# The walk runs on the bare X server and under a window manager (openbox), in portrait and in
# landscape (SCREENS_ORIENTATIONS picks), each into its own folder; it stops with a failure at
# the first step whose window does not come. The focused window's size and title are printed.
# Needs xvfb-run, xdotool, ImageMagick's import and openbox.
#   app/shell/tests/screens.sh <build dir> [output folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=app/shell/tests/screens_lib.sh
source "$here/screens_lib.sh"

if [ "${1:-}" = --walk ]; then
  shift
  walk_setup "$@"
  start_program
  step="start tip"
  expect "Tip of the day" 20
  shot 01-start-tip
  # A second start while the first runs is refused with its message.
  "$program" &
  second=$!
  step="second start refused"
  expect "Varnel Layout"
  shot 02-second-start-refused
  key Return # OK on the refusal
  wait_second=0
  for ((i = 0; i < 20; ++i)); do
    kill -0 "$second" 2>/dev/null || break
    sleep 0.25
  done
  kill -0 "$second" 2>/dev/null && screens_fail "the second start did not end after its message"
  wait "$second" || wait_second=$?
  echo "  second start ended (exit code $wait_second)"
  # With no window manager nobody hands the focus back when the other program's message goes;
  # a tap on the tip's header gives it back, as it would for the person holding the device.
  sleep 1
  if [ "$(screens_title "$(xdotool getwindowfocus 2>/dev/null || true)")" != "Tip of the day" ]; then
    echo "  the focus did not come back to the tip: a tap on its header"
    tip=$(xdotool search --name '^Tip of the day$' | head -1)
    xdotool mousemove --window "$tip" 200 10 click 1
  fi
  tapped=""
  step="start tip again"
  expect "Tip of the day"
  tap $SK_LEFT $SK_Y # OK
  step="job menu at start"
  expect "Varnel Layout"
  shot 03-job-menu
  key Return # the first entry has the focus: Open or new job, never Quit
  step="job list"
  expect "Project manager"
  shot 04-job-list
  tap $JL_NEW $SK_Y
  step="new job name"
  expect "New job"
  shot 05-new-job-name
  xdotool type --delay 50 Site42
  tap $SK_LEFT $SK_Y # OK
  step="units of the new job"
  expect "Units"
  shot 06-new-job-units
  tap $SK_LEFT $SK_Y # OK
  step="main menu of the new job"
  expect "Site42"
  shot 07-main-menu-new-job
  menu 0 6 # Job
  step="job menu"
  expect "Varnel Layout"
  shot 08-job-menu
  menu 0 3 # Open or new job
  step="job list again"
  expect "Project manager"
  tap 100 92 # the Demo row (listed after the newer job)
  shot 09-job-list-open
  tap $JL_OPEN $SK_Y
  step="main menu of Demo"
  expect "Demo"
  shot 10-main-menu-demo
  # The map screen has its bar; its menu key, Escape and Enter (the menu key has the focus)
  # each lead back to the main menu.
  tap $SK_LEFT $SK_Y # Map
  step="map"
  expect "Varnel Layout - Demo"
  shot 11-map
  tap 40% -13 # Menu on the map bar
  step="main menu from the map"
  expect "Demo"
  shot 12-main-menu-from-map
  tap $SK_LEFT $SK_Y
  step="map (Escape)"
  expect "Varnel Layout - Demo"
  key Escape
  step="main menu after Escape"
  expect "Demo"
  shot 13-main-menu-after-escape
  tap $SK_LEFT $SK_Y
  step="map (Enter)"
  expect "Varnel Layout - Demo"
  key Return
  step="main menu after Enter"
  expect "Demo"
  shot 14-main-menu-after-enter
  # Program settings from the job menu: on top and focused; closed, the job menu is back.
  menu 0 6 # Job
  step="job menu (settings)"
  expect "Varnel Layout"
  menu 2 3 # Settings
  step="settings menu"
  expect "Settings"
  menu 3 4 # Program settings
  step="program settings"
  expect "Program settings"
  shot 15-program-settings
  tap $SK_RIGHT $SK_Y # Cancel
  step="job menu after program settings"
  expect "Varnel Layout"
  shot 16-after-program-settings
  tap $SK_MIDDLE $SK_Y # back
  step="main menu from the job menu"
  expect "Demo"
  # A help page over the main menu, then closed: the main menu is visible again.
  tap -9 10 # ? in the header
  step="help page"
  expect "Help"
  shot 17-help-page
  tap $SK_MIDDLE $SK_Y # OK (closes the page)
  step="after help page"
  expect "Demo"
  shot 18-after-help-page
  tap $SK_RIGHT $SK_Y # Exit
  step="exit question"
  expect "Demo"
  shot 19-exit-question
  tap $SK_LEFT $SK_Y # Yes
  wait_program_end
  [ "$code" -ne 255 ] || screens_fail "the program is still running after the exit question"
  [ "$code" -eq 0 ] || screens_fail "exit code $code after the exit question"
  [ -f "$device/Projects/Site42/Site42.ini" ] || screens_fail "the new job Site42 was not made"
  grep -q "RecentProject=Demo" "$device/Programs/Tarnwell.ini" || screens_fail "the recent job is not Demo"
  echo "ok: exit code 0, Site42 made, recent job Demo"
  exit 0
fi

build="${1:?build directory}"
out="${2:-$build/shell-screens}"
run_walks "$0" "$build" "$out"
