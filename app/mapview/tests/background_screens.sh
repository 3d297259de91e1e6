#!/usr/bin/env bash
# Drives the program through the background maps of the sample job in a virtual display and
# saves screenshots: the job opens with a DXF drawing in a sub-folder and an orthophoto listed
# in its settings file (both drawn), the manager from the data-management menu, a layer hidden
# and the whole drawing switched, the DXF and the picture property dialogs, a second orthophoto
# added from the import/export menu through the file browser, a picture removed, the job
# reopened, and the DXF export dialog run.
# Needs xvfb-run, xdotool, ImageMagick's import and GDAL's gdal_translate.
#   app/mapview/tests/background_screens.sh <build dir> [output folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=app/shell/tests/screens_lib.sh
source "$here/../../shell/tests/screens_lib.sh"

# The sample job's site (generated points around 512,000 / 6,234,000), a drawing over it and two
# orthophotos with their world files.
make_site() {
  local job=$device/Projects/Demo
  mkdir -p "$job/maps"
  if [ -x "$build/app/mapview/tw_map_sample_points" ]; then
    "$build/app/mapview/tw_map_sample_points" "$job/Demo.dbf"
  fi
  python3 - "$job/maps/site.dxf" <<'PY'
import sys
e0, n0 = 512000.0, 6234000.0
out = ["0", "SECTION", "2", "TABLES", "0", "TABLE", "2", "LAYER"]
for name, colour in (("Buildings", 1), ("Roads", 3), ("Names", 5)):
    out += ["0", "LAYER", "2", name, "70", "0", "62", str(colour), "6", "CONTINUOUS"]
out += ["0", "ENDTAB", "0", "ENDSEC", "0", "SECTION", "2", "ENTITIES"]
def line(layer, a, b):
    return ["0", "LINE", "8", layer, "10", str(e0 + a[0]), "20", str(n0 + a[1]), "30", "0",
            "11", str(e0 + b[0]), "21", str(n0 + b[1]), "31", "0"]
for (x, y) in ((20, 20), (60, 30), (30, 70)):
    for a, b in (((0, 0), (25, 0)), ((25, 0), (25, 15)), ((25, 15), (0, 15)), ((0, 15), (0, 0))):
        out += line("Buildings", (x + a[0], y + a[1]), (x + b[0], y + b[1]))
out += line("Roads", (-10, 50), (110, 50)) + line("Roads", (50, -10), (50, 110))
out += ["0", "TEXT", "8", "Names", "10", str(e0 + 22), "20", str(n0 + 40), "30", "0", "40", "3", "1", "Hall"]
out += ["0", "ENDSEC", "0", "EOF"]
open(sys.argv[1], "w").write("\n".join(out) + "\n")
PY
  python3 - "$job/src.ppm" <<'PY'
import sys
w = h = 128
px = bytearray()
for r in range(h):
    for c in range(w):
        px += bytes(((c * 2) % 256, 120 + (r % 64), (r * 2) % 256))
open(sys.argv[1], "wb").write(b"P6\n%d %d\n255\n" % (w, h) + px)
PY
  gdal_translate -q -of GTiff -co TFW=YES -a_ullr 511990 6234110 512050 6234050 "$job/src.ppm" "$job/ortho.tif"
  gdal_translate -q -of JPEG -co WORLDFILE=YES -a_ullr 512050 6234050 512110 6233990 "$job/src.ppm" \
    "$device/Projects/ortho2.jpg"
  rm -f "$job/src.ppm" "$job/ortho.tif.aux.xml" "$device/Projects/ortho2.jpg.aux.xml"
  # The job lists the drawing (sub-folder, relative) and both orthophotos (one in the data
  # folder); a DXF sample of a public test suite waits in the data folder to be added.
  printf '[LAYERS]\nFile00=Database\nConf00=\nFile01=maps\\site.dxf\nConf01=1\nFile02=ortho.tif\nConf02=1,100\n' \
    >>"$job/Demo.ini"
  printf 'File03=\\Projects\\ortho2.jpg\nConf03=1,100\n' >>"$job/Demo.ini"
  cp "$root/../shared/data/dxf/ezdxf_AC1003_LINE_Example.dxf" "$device/Projects/sample.dxf"
}

if [ "${1:-}" = --walk ]; then
  shift
  walk_setup "$@"
  make_site
  start_program
  open_demo_job
  tap $SK_LEFT $SK_Y # Map: the drawing and the first picture under the points
  step="map with the listed layers"
  expect "Varnel Layout - Demo"
  shot 01-map-drawing-and-picture
  tap 40% -13 # Menu on the map bar
  step="main menu"
  expect "Demo"
  menu 3 6 # Data management
  step="data management"
  expect "Data management"
  menu 1 5 # Background maps
  step="manager"
  expect "Background maps"
  shot 02-manager
  # Buttons along the bottom: Add, Remove, Properties (a quarter of the width each, at most 100).
  bw=$((W / 4 - 1)); ((bw > 100)) && bw=100
  ADD_X=$((bw / 2)) REMOVE_X=$((bw + 1 + bw / 2)) PROPS_X=$((2 * (bw + 1) + bw / 2)) BTN_Y=$((H - 16))
  # Tree rows are 18 pixels from y 22: Job, Feature codes, (no feature code), EP, FH, TREE,
  # DXF files, site.dxf, Buildings, Roads, Names, Rasters, ortho.tif, ortho2.jpg, LandXML.
  row() { echo $((22 + 18 * $1 + 9)); }
  tap 110 "$(row 8)" # Buildings
  key space
  stays "Background maps"
  shot 03-buildings-hidden
  tap 90 "$(row 7)" # site.dxf: partly shown, so the tap hides all its layers
  key space
  stays "Background maps"
  shot 04-drawing-hidden
  key space
  stays "Background maps"
  tap $PROPS_X $BTN_Y
  step="DXF properties"
  expect "DXF file"
  shot 05-dxf-properties
  tap $SK_LEFT $SK_Y # OK
  step="manager after the DXF properties"
  expect "Background maps"
  tap 90 "$(row 12)" # ortho.tif
  tap $PROPS_X $BTN_Y
  step="raster properties"
  expect "Raster"
  shot 06-raster-properties
  tap $SK_RIGHT $SK_Y # Cancel
  step="manager after the raster properties"
  expect "Background maps"
  tap 90 "$(row 12)" # ortho.tif
  tap $REMOVE_X $BTN_Y
  stays "Background maps"
  shot 07-raster-removed
  tap $SK_RIGHT $SK_Y # Close: the settings file is written, back to the menu
  step="main menu after the manager"
  expect "Demo"
  add_background_map
  shot 08-file-browser
  tap 60 $((H / 2 + 39)) # sample.dxf, the second file of the data folder (after ortho2.jpg)
  shot 09-file-chosen
  tap $SK_LEFT $SK_Y # Open
  step="manager with the added drawing"
  expect "Background maps"
  shot 10-drawing-added
  tap $SK_RIGHT $SK_Y # Close
  step="main menu after adding"
  expect "Demo"
  tap $SK_LEFT $SK_Y # Map: the drawings and the remaining picture
  step="map with the added drawing"
  expect "Varnel Layout - Demo"
  shot 11-map-after-changes
  tap 40% -13 # Menu on the map bar
  step="main menu"
  expect "Demo"
  menu 0 6 # Job
  step="job menu (export)"
  expect "Varnel Layout"
  menu 1 3 # Import / export
  step="import / export (export)"
  expect "Import / export"
  menu 3 4 # Export DXF
  step="DXF export"
  expect "Exporting DXF"
  shot 12-dxf-export
  tap $SK_LEFT $SK_Y # OK: the job written as Demo.dxf (its surfaces show no contours: none written, no notice)
  step="import / export after the export"
  expect "Import / export"
  [ -s "$device/Projects/Demo/Demo.dxf" ] || screens_fail "no Demo.dxf written"
  echo "  Demo.dxf: $(grep -c '^POINT' "$device/Projects/Demo/Demo.dxf") points"
  grep -q '^CONTOUR' "$device/Projects/Demo/Demo.dxf" || screens_fail "no CONTOUR layer in Demo.dxf"
  shot 14-after-export
  exit 0
fi
SCREENS_ORIENTATIONS=${SCREENS_ORIENTATIONS:-portrait} run_walks "$0" "${1:?build directory}" "${2:-${1}/background-screens}"
