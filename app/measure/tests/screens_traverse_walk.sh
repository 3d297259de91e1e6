#!/usr/bin/env bash
# Drives the program in a virtual display to the traverse definition and back: start tip, a new
# job, its main menu, Calculations, the traverse item (the definition opens on the job's empty
# raw file: no traverse, closure disabled), Cancel back to Calculations, back to the main menu
# and the exit. Bare X server and openbox, portrait and landscape.
#   app/measure/tests/screens_traverse_walk.sh <build dir> [output folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=app/shell/tests/screens_lib.sh
source "$here/../../shell/tests/screens_lib.sh"

if [ "${1:-}" = --walk ]; then
  shift
  walk_setup "$@"
  start_program
  step="start tip"
  expect "Tip of the day" 20
  tap $SK_LEFT $SK_Y # OK
  step="job menu at start"
  expect "Varnel Layout"
  key Return
  step="job list"
  expect "Project manager"
  tap $JL_NEW $SK_Y
  step="new job name"
  expect "New job"
  xdotool type --delay 50 Trav1
  tap $SK_LEFT $SK_Y # OK
  step="units of the new job"
  expect "Units"
  tap $SK_LEFT $SK_Y # OK
  step="main menu"
  expect "Trav1"
  menu 2 6 # Calculations
  step="calculations menu"
  expect "Calculations"
  shot 01-calculations
  menu 7 8 # the traverse
  step="traverse definition"
  expect "Traverse"
  shot 02-traverse-definition
  tap $SK_RIGHT $SK_Y # Cancel
  step="calculations menu again"
  expect "Calculations"
  tap $SK_RIGHT $SK_Y # back
  step="main menu again"
  expect "Trav1"
  tap $SK_RIGHT $SK_Y # Exit
  step="exit question"
  expect "Trav1"
  tap $SK_LEFT $SK_Y # Yes
  wait_program_end
  [ "$code" -eq 0 ] || screens_fail "exit code $code after the exit question"
  echo "ok: traverse definition reached from the calculations menu and left"
  exit 0
fi

build="${1:?build directory}"
out="${2:-$build/measure-traverse-screens}"
run_walks "$0" "$build" "$out"
