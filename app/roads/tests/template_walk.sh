#!/usr/bin/env bash
# Drives the cross-section template editor of the program on the sample job in a virtual display
# and saves screenshots: the road settings of a road whose LandXML file carries a template, the
# template editor (its ribbons drawn on the map behind it), the preview, a double tap on the
# preview that shows the map with the template's coloured ribbons along the road, and the road
# settings again after the editor closed with OK (which erases the ribbons).
# Needs xvfb-run, xdotool and ImageMagick's import.
#   app/roads/tests/template_walk.sh <build dir> [output folder]
# The taps are placed for the bare X server (no window manager), as in the map walks.
set -euo pipefail
build="${1:?build directory}"
out="${2:-$build/template-walk}"
source "$(dirname "$0")/../../mapview/tests/map_screens_lib.sh"
source "$(dirname "$0")/road_job_lib.sh"
road_job '
  <GradeModel name="Design">
    <GradeSurface name="Two lanes" alignmentRef="Access road" surfaceType="top">
      <Zones side="left">
        <Zone priority="1" category="road surface" staStart="0" staEnd="120" startWidth="3.5"
          startVertValue="-2.5" startVertType="slope"/>
        <Zone priority="2" category="shoulder" staStart="0" staEnd="120" startWidth="1.5"
          startVertValue="-4" startVertType="slope"/>
      </Zones>
      <Zones side="right">
        <Zone priority="1" category="road surface" staStart="0" staEnd="120" startWidth="3.5"
          startVertValue="-2.5" startVertType="slope"/>
        <Zone priority="2" category="shoulder" staStart="0" staEnd="120" startWidth="1.5"
          startVertValue="-4" startVertType="slope"/>
      </Zones>
    </GradeSurface>
  </GradeModel>'
in_display 480x640 plain -c '
  set -u
  program=$1 out=$2
  export TW_DEVICE_ROOT=$3 TW_SCREEN=480x640 QT_QPA_PLATFORM=xcb
  source "$TW_WALK_STEPS"
  open_demo
  click 240 ${SURVEY_Y:-258}          # Start survey
  click 148 626                       # close the drawing bar: the survey bar
  sleep 1
  click 165 615                       # Stake
  sleep 1
  click 240 ${LINES_Y:-294}           # Lines: the road list
  sleep 1
  click 400 35                        # Settings of the road picked
  shot 01-road-settings
  TEMPLATE_X=${TEMPLATE_X:-210} TEMPLATE_Y=${TEMPLATE_Y:-358}
  {
    click 14 248                      # use the template the file brings
    click $TEMPLATE_X $TEMPLATE_Y     # the template menu
    click $((TEMPLATE_X + 26)) $((TEMPLATE_Y + 26))   # Edit template
    shot 02-template-editor
    click ${PREVIEW_X:-250} ${PREVIEW_Y:-591}   # preview on
    shot 03-preview
    xdotool mousemove ${DBL_X:-240} ${DBL_Y:-540} click --repeat 2 --delay 80 1   # double tap in the preview: the map
    shot 04-ribbons-on-map
    click 40 -15                      # Back to the dialog
    click 120 -17                     # OK: the editor closes and erases its ribbons
    shot 05-closed
  }
  kill $pid 2>/dev/null; sleep 2; kill -9 $pid 2>/dev/null; wait $pid 2>/dev/null || true
' _ "$program" "$out" "$device"
echo "screens in $out"
