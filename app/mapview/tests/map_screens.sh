#!/usr/bin/env bash
# Drives the program to the map screen of the sample job in a virtual display and saves
# screenshots: the main menu of the job, the map (with its scale bar and north arrow), the
# wheel zooming in and out, the middle button panning, a tap on a point, and the main menu
# again by the map bar's menu key. Before the start the sample job's points table is filled
# with a generated site (tw_map_sample_points) so the map has something to show. Then the map
# window's modes, which the view control bar switches in the program, are driven through the
# map window's own mode setters with pen events (tw_map_mode_shots): plan view, work area and
# live position, pan, real-time zoom, zoom window, camera history, rotation, orbit, plan view
# again and grey mode.
# Needs xvfb-run, xdotool and ImageMagick's import.
#   app/mapview/tests/map_screens.sh <build dir> [output folder]
set -euo pipefail
build="${1:?build directory}"
out="${2:-$build/map-screens}"
source "$(dirname "$0")/map_screens_lib.sh"
in_display 480x640 plain -c '
  set -u
  program=$1 out=$2
  export TW_DEVICE_ROOT=$3 TW_SCREEN=480x640 QT_QPA_PLATFORM=xcb
  shot() { sleep 1.5; import -window root "$out/$1.png"; }
  click() { xdotool mousemove --window "$(xdotool getwindowfocus)" "$1" "$2" click 1; }
  "$program" & pid=$!
  sleep 3
  click 100 623                       # close the tip (OK)
  sleep 1.5
  click 240 313                       # Open or new job
  sleep 1.5
  click 100 77; sleep 1               # the Demo row
  click 400 623                       # Open
  shot 01-main-menu-demo
  click 100 623                       # Map
  shot 02-map
  map=$(xdotool getwindowfocus)
  xdotool mousemove --window "$map" 240 300 click 4 click 4   # wheel forward: zoom in twice
  shot 04-wheel-zoomed-in
  xdotool mousemove --window "$map" 240 300 click 5           # wheel back: zoom out once
  shot 05-wheel-zoomed-out
  xdotool mousemove --window "$map" 240 300 click 2           # middle button: pan
  shot 06-middle-button-pan
  xdotool key Left Up                                       # arrow keys: the pick mode leaves the map
  shot 07-arrow-keys-in-pick-mode
  click 240 300                                             # a tap on the map (pick under the pen)
  shot 08-tap
  click 200 627                       # Menu on the map bar
  shot 03-main-menu-from-map
  kill $pid 2>/dev/null; sleep 2; kill -9 $pid 2>/dev/null; wait $pid 2>/dev/null || true
' _ "$program" "$out" "$device"
if [ -x "$build/app/mapview/tw_map_mode_shots" ]; then
  "$build/app/mapview/tw_map_mode_shots" "$out" >/dev/null
fi
# The map tool bars on the same site (their own walk).
"$(dirname "$0")/maptools_screens.sh" "$build" "$out/tools"
echo "screens in $out"
