#!/usr/bin/env bash
# Drives the map tool bars of the program on the sample job in a virtual display and saves
# screenshots: the inverse from the calculations menu, an inverse round a triangle of job points
# (1 -> 8 -> 57 -> 1, with its area) and Escape back to the main menu, the map with the view
# control bar and its second page, a tap on a point (the point tool bar) and its inverse key;
# Offsets from the calculations menu: a line through two points picked, offset to both sides
# by 5 m, stored, and closed back to the main menu; orbit from the view bar (the map's 3D view
# with its bar), a drag orbiting the map, the 3D bar closed and the plan view again.
# Before the start the sample job's points table is filled with a generated site
# (tw_map_sample_points).
# Needs xvfb-run, xdotool and ImageMagick's import.
#   app/mapview/tests/maptools_screens.sh <build dir> [output folder]
# The taps are placed for the bare X server (no window manager), as in map_screens.sh.
set -euo pipefail
build="${1:?build directory}"
out="${2:-$build/maptools-screens}"
source "$(dirname "$0")/map_screens_lib.sh"
in_display 480x640 plain -c '
  set -u
  program=$1 out=$2
  export TW_DEVICE_ROOT=$3 TW_SCREEN=480x640 QT_QPA_PLATFORM=xcb
  source "$TW_WALK_STEPS"
  open_demo
  shot 01-main-menu
  click 240 ${CALC_Y:-294}            # Calculations
  shot 02-calculations-menu
  click 240 ${INVERSE_Y:-205}         # Inverse
  shot 03-inverse-bar
  typed 1; xdotool key Tab            # from 1
  typed 8; xdotool key Tab            # to 8
  shot 04-inverse-first-leg
  typed 57; xdotool key Tab           # to 57
  typed 1; xdotool key Tab            # back to 1: the area
  shot 05-inverse-triangle
  xdotool key Escape                  # close: back to the main menu
  shot 06-main-menu-again
  click 240 ${CALC_Y:-294}            # Calculations
  click 240 ${OFFSETS_Y:-277}         # Offsets: the line is picked first
  shot 06a-offsets-pick-line
  click 50 565; click 30 610          # a line through points
  typed 1; xdotool key Tab; typed 57; xdotool key Tab
  shot 06b-line-through-points
  click 22 618                        # accept: the offset bar opens on it
  shot 06c-offset-bar
  click 70 546; sleep 0.5; click 60 592   # kind: offset lines
  click 280 546; xdotool key ctrl+a; typed 5; xdotool key Tab
  click 180 620                       # both sides
  shot 06d-offset-both-sides
  click 28 620                        # store
  shot 06e-offset-stored
  click 84 620                        # close: back to the main menu
  shot 06f-main-menu-after-offset
  click 100 -17                       # Map
  shot 07-map-with-view-bar
  click ${PAGE_X:-30} ${PAGE_Y:-20}   # the view bar'"'"'s page key
  shot 08-view-bar-second-page
  click ${PAGE_X:-30} ${PAGE_Y:-20}
  click ${POINT_X:-241} ${POINT_Y:-322}   # a tap on a point
  shot 09-point-tool-bar
  click ${INVKEY_X:-85} ${INVKEY_Y:--48}  # inverse from the point
  shot 10-inverse-from-point
  xdotool key Escape
  shot 11-after-inverse
  click 100 -17                       # Map
  click ${PAGE_X:-30} ${PAGE_Y:-20}   # the view bar'"'"'s second page
  click ${ORBIT_X:-91} ${ORBIT_Y:-20} # orbit: the map'"'"'s 3D view with the 3D bar
  shot 12-3d-view
  drag 240 300 330 250                # orbiting the map by dragging
  shot 13-3d-orbited
  click ${CLOSE3D_X:-350} ${CLOSE3D_Y:--16}  # the 3D bar'"'"'s close key: the camera stays
  shot 14-3d-closed
  click ${PAGE_X:-30} ${PAGE_Y:-20}   # the first page
  click ${PLAN_X:-153} ${PLAN_Y:-20}  # plan view
  shot 15-plan-view-again
  kill $pid 2>/dev/null; sleep 2; kill -9 $pid 2>/dev/null; wait $pid 2>/dev/null || true
' _ "$program" "$out" "$device"
echo "screens in $out"
