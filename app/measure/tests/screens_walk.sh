#!/usr/bin/env bash
# Drives the program in a virtual display to the instrument selection and back: start tip, a
# new job, its main menu, the Instrument entry, the demonstration instrument chosen and applied
# (back in the main menu, whose entry now offers to disconnect), and the exit. Bare X server and
# openbox, portrait and landscape, as the shell's walks. The other measuring screens are shown
# by tests/screens.sh through the demo program.
#   app/measure/tests/screens_walk.sh <build dir> [output folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=app/shell/tests/screens_lib.sh
source "$here/../../shell/tests/screens_lib.sh"

if [ "${1:-}" = --walk ]; then
  shift
  walk_setup "$@"
  start_program
  new_job Meas1
  shot 01-main-menu
  menu 4 6 # Instrument
  step="instrument selection"
  expect "Instrument"
  shot 02-instrument
  tap 30 "$(((H > W ? 55 : 95) + 5))" # the Demonstration radio
  stays "Instrument"
  shot 03-instrument-demo
  tap $SK_LEFT $SK_Y # apply
  step="main menu after the instrument"
  expect "Meas1"
  shot 04-main-menu-after-instrument
  exit_program Meas1
  grep -q "Instrument Selected: Type=Total Station,Profile=None,Model=Demo" "$device/Projects/Meas1/Meas1.raw" ||
    screens_fail "the raw file has no note of the instrument chosen"
  echo "ok: instrument chosen and noted"
  exit 0
fi

build="${1:?build directory}"
out="${2:-$build/measure-screens}"
run_walks "$0" "$build" "$out"
