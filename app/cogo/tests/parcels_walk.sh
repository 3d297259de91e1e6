#!/usr/bin/env bash
# Drives the whole program through a LandXML parcel file in a virtual display and saves
# screenshots: the sample job opens, the file is added from the import/export menu (background
# maps, then the file browser), the map shows the parcel boundaries, a tap on a boundary opens
# the parcel tool and its list key the parcels list. The program is then started again on the
# same job for the template bars: the save bar from the data-management menu, and the open bar
# with a template file chosen in the file browser.
# Needs xvfb-run, xdotool and ImageMagick's import.
#   app/cogo/tests/parcels_walk.sh <build dir> [output folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=app/shell/tests/screens_lib.sh
source "$here/../../shell/tests/screens_lib.sh"

# Two parcel groups in the data folder: four lots in a row and a road reserve running through
# the middle of them, long enough to cross the map's middle whatever its scale.
make_parcels() {
  python3 - "$device/Projects/Lots.xml" <<'PY'
import sys
n0, e0 = 6234000.0, 512000.0
out = ['<?xml version="1.0"?>',
       '<LandXML xmlns="http://www.landxml.org/schema/LandXML-1.0" date="2026-01-01" time="00:00:00" version="1.0">',
       '<Units><Metric areaUnit="squareMeter" linearUnit="meter" volumeUnit="cubicMeter" '
       'temperatureUnit="celsius" pressureUnit="HPA"/></Units>',
       '<Parcels name="Hillside Lots">']
def line(a, b):
    return "<Line><Start>%.3f %.3f</Start><End>%.3f %.3f</End></Line>" % (a[0], a[1], b[0], b[1])
for lot in range(4):
    e = e0 - 40 + 20 * lot
    corners = [(n0 - 30, e), (n0 - 30, e + 20), (n0 + 30, e + 20), (n0 + 30, e), (n0 - 30, e)]
    geom = "".join(line(corners[i], corners[i + 1]) for i in range(4))
    out.append('<Parcel name="Lot %d" desc="Residential lot %d"><CoordGeom>%s</CoordGeom></Parcel>'
               % (lot + 1, lot + 1, geom))
out.append('</Parcels><Parcels name="Road Reserves">')
out.append('<Parcel name="Reserve A" desc="Access lane"><CoordGeom>%s%s</CoordGeom></Parcel>'
           % (line((n0 - 500, e0 - 1), (n0 + 500, e0 - 1)), line((n0 + 500, e0 + 1), (n0 - 500, e0 + 1))))
out.append('</Parcels></LandXML>')
open(sys.argv[1], "w").write("\n".join(out) + "\n")
PY
  printf 'Points_Start\r\n  Point,B,0,0,10,\r\n  Point,C1,0,15,10,PEG\r\n  Point,C2,20,15,10,PEG\r\nPoints_End\r\n\r\nFigures_Start\r\nFigures_End\r\n\r\n' \
    >"$device/Projects/Demo/Lot.tpl"
  local schema="${TW_SHARED_DATA:-$root/../shared/data}/landxml/schema/LandXML-1.0.xsd"
  if tw_have xmllint libxml2-utils && tw_need "the shared data's $schema" test -f "$schema"; then
    xmllint --noout --schema "$schema" "$device/Projects/Lots.xml" || screens_fail "the parcel file does not validate"
  fi
}

# restart_on_demo WHAT: the program started again; its job menu offers the last job, Demo.
restart_on_demo() {
  start_program
  step="start tip ($1)"
  expect "Tip of the day" 20
  key Return
  step="job menu ($1)"
  expect "Varnel Layout"
  menu 0 2 # Open Demo, the last job
  step="main menu ($1)"
  expect "Demo"
}

if [ "${1:-}" = --walk ]; then
  shift
  walk_setup "$@"
  make_parcels
  start_program
  open_demo_job
  add_background_map
  shot 01-file-browser
  tap 60 $((H / 2 + ${TW_WALK_FILE_ROW:-21})) # Lots.xml, the data folder's only file
  shot 02-file-chosen
  tap $SK_LEFT $SK_Y # Open
  step="manager with the parcel file"
  expect "Background maps"
  shot 03-parcels-added
  tap $SK_RIGHT $SK_Y # Close
  step="main menu after adding"
  expect "Demo"
  tap $SK_LEFT $SK_Y # Map
  step="map with the parcels"
  expect "Varnel Layout - Demo"
  shot 04-map-parcels
  tap 50% 30% # on the road reserve's boundary, which runs north-south through the middle
  sleep 1
  shot 05-parcel-tool
  # The list key: the third of the tool's four keys, which share at most 400 pixels.
  bw=$((W < 400 ? W : 400))
  tap $((2 * (bw / 4) + bw / 8)) $SK_Y
  step="parcels list"
  expect "Parcels"
  shot 06-parcels-list
  stop_program

  # The template bars, on the same job.
  restart_on_demo templates
  menu 3 6 # Data management
  step="data management"
  expect "Data management"
  menu 3 5 # Save template
  step="template save bar"
  expect "Varnel Layout - Demo"
  shot 07-template-save-bar
  stop_program
  restart_on_demo "open template"
  menu 3 6 # Data management
  step="data management (open template)"
  expect "Data management"
  menu 4 5 # Open template
  step="template file browser"
  expect "Open template"
  shot 08-template-browser
  tap 60 $((H / 2 + ${TW_WALK_FILE_ROW:-21})) # Lot.tpl, the job folder's only template
  tap $SK_LEFT $SK_Y # Open
  step="template open bar"
  expect "Varnel Layout - Demo"
  shot 09-template-open-bar
  exit 0
fi
SCREENS_ORIENTATIONS=${SCREENS_ORIENTATIONS:-portrait} run_walks "$0" "${1:?build directory}" "${2:-${1}/parcels-walk}"
