#!/usr/bin/env bash
# Drives the area tools of the program on the sample job in a virtual display and saves
# screenshots: the area screen from the calculations menu, the area tool bar with corners typed
# by name and a point on an arc waiting for its end corner, the boundary with the arc, the area
# screen with its results, the boundary on the map from its map key, and back.
# Before the start the sample job's points table is filled with a generated site
# (tw_map_sample_points). Needs xvfb-run, xdotool and ImageMagick's import.
#   app/cogo/tests/area_screens.sh <build dir> [output folder]
# The taps are placed for the bare X server (no window manager), portrait 480x640.
set -euo pipefail
build="${1:?build directory}"
out="${2:-$build/area-screens}"
source "$(dirname "$0")/../../mapview/tests/map_screens_lib.sh"
in_display 480x640 plain -c '
  set -u
  program=$1 out=$2
  export TW_DEVICE_ROOT=$3 TW_SCREEN=480x640 QT_QPA_PLATFORM=xcb
  source "$TW_WALK_STEPS"
  name() { click ${NAME_X:-95} ${NAME_Y:--20}; xdotool type --delay 80 "$1"; xdotool key Return; sleep 0.5; }
  open_demo
  sleep 1.5
  click 240 ${CALC_Y:-294}            # Calculations
  sleep 1
  click 240 ${AREA_Y:-331}            # Area
  shot 01-area-empty
  click 100 -17                       # Boundary: the tool bar
  shot 02-area-tool-bar
  name 1; name 8
  click ${ONARC_X:-245} ${BAR_Y:--18} # the next point lies on an arc
  name 30
  shot 03-pending-arc-point
  name 57
  shot 04-boundary-with-arc
  click ${CALC_X:-375} ${BAR_Y:--18}  # calculate
  shot 05-area-results
  click ${MAP_X:-60} ${MAP_Y:-160}    # the map key
  shot 06-boundary-on-map
  kill $pid 2>/dev/null; sleep 2; kill -9 $pid 2>/dev/null; wait $pid 2>/dev/null || true
' _ "$program" "$out" "$device"
echo "screens in $out"
