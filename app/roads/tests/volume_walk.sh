#!/usr/bin/env bash
# Drives the volume calculation of the program on the sample job in a virtual display and saves
# screenshots: the job opened, the survey screen, the staking menu, the road list, the road
# settings, the surface manager (the job's point-database surface), the volume calculation with
# "area" on, the volume-area bar over the map, a tap on a figure that becomes the boundary (with
# the one message on the arc nodes left out), the bar's done key and the computed volume inside
# the boundary.
# Before the start the sample job's points and figures are generated (tw_map_sample_points) and
# the job is given a LandXML file with one road beside that site, since the road settings are the
# way to the surface manager.
# Needs xvfb-run, xdotool and ImageMagick's import.
#   app/roads/tests/volume_walk.sh <build dir> [output folder]
# The taps are placed for the bare X server (no window manager), as in the map walks.
set -euo pipefail
build="${1:?build directory}"
out="${2:-$build/volume-walk}"
source "$(dirname "$0")/../../mapview/tests/map_screens_lib.sh"
source "$(dirname "$0")/road_job_lib.sh"
road_job
in_display 480x640 plain -c '
  set -u
  program=$1 out=$2
  export TW_DEVICE_ROOT=$3 TW_SCREEN=480x640 QT_QPA_PLATFORM=xcb
  source "$TW_WALK_STEPS"
  open_demo
  shot 01-main-menu
  click 240 ${SURVEY_Y:-258}          # Start survey
  shot 02-survey
  click 148 626                       # close the drawing bar: the survey bar
  shot 03-survey-bar
  click 165 615                       # Stake
  shot 04-staking-menu
  click 240 ${LINES_Y:-294}           # Lines: the road list
  shot 05-road-list
  click 400 35                        # Settings of the road picked
  shot 06-road-settings
  click 291 358                       # Surfaces: its menu
  shot 07-surfaces-menu
  click 326 384                       # Surface manager
  shot 08-surface-manager
  click 53 48                         # the point-database surface'"'"'s icon: built and shown
  shot 09-surface-built
  click 144 622                       # Volume calculation
  shot 10-volume
  click 14 220                        # Inside an area
  shot 11-volume-area-on
  click 314 220                       # Define Volume Area: the bar over the map
  shot 12-volume-area-bar
  click ${FIGURE_X:-345} ${FIGURE_Y:-132}   # a tap on the figure round the grid (it has arcs)
  shot 13-arc-nodes-message
  click 22 -17                        # OK
  shot 14-boundary-on-map
  click ${DONE_X:-368} ${DONE_Y:--20}     # Done: back to the volume calculation
  shot 15-volume-with-area
  click 30 -17                        # Compute
  shot 16-volume-report
  kill $pid 2>/dev/null; sleep 2; kill -9 $pid 2>/dev/null; wait $pid 2>/dev/null || true
' _ "$program" "$out" "$device"
echo "screens in $out"
