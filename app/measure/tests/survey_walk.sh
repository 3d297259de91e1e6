#!/usr/bin/env bash
# Drives the program in a virtual display through a survey on the instrument simulator: a new
# job, the total station (GeoCOM, on a pseudo-terminal) connected from the instrument
# selection, the survey started from the main menu (a first point stored in the empty job),
# the station set up on it by azimuth with the backsight measured, one point measured and
# stored, the live read-out shown, the reduced screen and back, the main menu from the survey
# bar, and the exit. Bare X server and openbox, portrait and landscape, as the shell's walks.
#   app/measure/tests/survey_walk.sh <build dir> [output folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=app/shell/tests/screens_lib.sh
source "$here/../../shell/tests/screens_lib.sh"

# The instrument bar's measure key: at the foot of the bar in portrait, of the column in
# landscape.
measure_key() {
  if ((H > W)); then tap 50% -156; else tap -52 296; fi
}

# measure_and_store WHAT SHOT1 SHOT2: the measure key, the store point dialog that follows
# (SHOT1), its Store key and the survey screen again (SHOT2).
measure_and_store() {
  measure_key
  step="store the $1"
  expect "Store point"
  shot "$2"
  tap $SK_LEFT $SK_Y # Store
  step="survey screen with the $1"
  expect "*Survey1*"
  shot "$3"
}

# The instrument bar's mode key.
mode_key() {
  if ((H > W)); then tap 50% -348; else tap -52 80; fi
}

# hold X Y: the stylus kept down on a key for a second.
hold() {
  local x y
  x=$(screens_coord "$1" "$W")
  y=$(screens_coord "$2" "$H")
  xdotool mousemove --window "$win" "$x" "$y" mousedown 1 sleep 1.2 mouseup 1
  tapped=$win
}

# type_point NAME NORTH EAST ELEVATION: one point typed into the store point dialog, which
# opens with the focus on the code (left empty).
type_point() {
  key shift+Tab
  xdotool type --delay 30 "$1"
  key Tab
  for v in "$2" "$3" "$4"; do
    key Tab ctrl+a
    xdotool type --delay 30 "$v"
  done
}

# The planar projection on the station just set up (on point 1, looking north at point 2): two
# points of a wall across the line of sight keyed in from the survey screen (its store point
# key, W), the plane through them chosen from the measure modes, a shot projected onto the wall
# and stored, then the map's 3D view (the view bar's second page, its orbit key) and the 3D
# bar's plane view key, which looks from the station at the wall with its grid and the shot.
plane_view() {
  key w
  step="store point by key"
  expect "Store point"
  type_point 3 1030 985 100
  shot 30-wall-point-3
  tap $SK_LEFT $SK_Y # Store
  step="store point 4"
  expect "Store point"
  type_point 4 1030 1015 100
  tap $SK_LEFT $SK_Y # Store
  step="store point after 4"
  expect "Store point"
  tap $SK_RIGHT $SK_Y # Cancel ends the entry
  step="survey screen with the wall points"
  expect "*Survey1*"
  tap 152 16 # the view bar's plan view: the whole job in view
  stays "*Survey1*"
  shot 31-wall-points
  mode_key
  step="measure modes with the station"
  expect "Measure modes"
  shot 32-measure-modes-with-station
  menu 14 21 # Planar projection
  step="plane points"
  expect "Planar projection"
  xdotool type --delay 30 3
  key Tab Tab # past the first pick key
  xdotool type --delay 30 4
  key Tab
  shot 33-plane-points
  tap $SK_LEFT $SK_Y # OK
  step="survey screen in planar projection"
  expect "*Survey1*"
  shot 34-planar-projection
  measure_and_store "projected point" 35-store-projected-point 36-projected-point-stored
  grep -q "VS,PA3,PB4" "$device/Projects/Survey1/Survey1.raw" || screens_fail "no plane record of the projected point"
  tap ${PAGE_X:-30} ${PAGE_Y:-20} # the view bar's second page
  stays "*Survey1*"
  tap ${ORBIT_X:-91} ${ORBIT_Y:-20} # orbit: the 3D view with its bar
  stays "*Survey1*"
  shot 37-3d-view
  tap ${GRID_X:-250} ${GRID_Y:--47} # the 3D bar's plane grid key
  stays "*Survey1*"
  tap ${PLANE_X:-200} ${PLANE_Y:--16} # the 3D bar's plane view key
  stays "*Survey1*"
  shot 38-plane-view
  cp "$device/Projects/Survey1/Survey1.raw" "$shots/Survey1.raw"
}

# Trilateration from the measure modes on the two job points (1, the station, and 2, measured
# north of it): a new point added, its distances from both typed into the distance dialog, the
# circles and the chosen crossing shown on the map, then the point stored from the list.
trilateration() {
  # The list's row of keys under the two name fields (add, store, map, flip), and the fields.
  local ky=87 kadd=38 kstore=105 kmap=171
  if ((W > H)); then ky=${TRI_KEY_Y:-87} kadd=${TRI_ADD_X:-50} kstore=${TRI_STORE_X:-152} kmap=${TRI_MAP_X:-253}; fi
  mode_key
  step="measure modes for trilateration"
  expect "Measure modes"
  menu 7 21 # Trilateration
  step="trilateration"
  expect "Trilateration"
  xdotool type --delay 30 1
  key Tab
  xdotool type --delay 30 2
  key Tab
  tap $kadd $ky # Add
  step="new trilateration point"
  expect "New point"
  shot 40-new-point
  tap $SK_LEFT $SK_Y # OK
  step="trilateration with the new point"
  expect "Trilateration"
  tap $SK_LEFT $SK_Y # Dist A
  step="distance from A"
  expect "Distance from A"
  xdotool type --delay 30 90
  shot 41-distance-from-a
  tap $SK_LEFT $SK_Y # OK
  step="trilateration after A"
  expect "Trilateration"
  tap $SK_MIDDLE $SK_Y # Dist B
  step="distance from B"
  expect "Distance from B"
  xdotool type --delay 30 100
  tap $SK_LEFT $SK_Y # OK
  step="trilateration with both distances"
  expect "Trilateration"
  shot 42-trilateration-list
  tap $kmap $ky # Map: the circles and the new point over the map
  step="map with the circles"
  expect "*Survey1*"
  shot 43a-map-as-opened
  tap 152 16 # the view bar's plan view: the whole job in view
  stays "*Survey1*"
  shot 43-trilateration-map
  tap 100 -14 # the map bar's return: the list again
  step="trilateration after the map"
  expect "Trilateration"
  tap $kstore $ky # Store
  step="store the trilaterated point"
  expect "Trilateration" # the store dialog, titled by the tool
  shot 44-store-trilaterated-point
  tap $SK_LEFT $SK_Y # Store
  step="trilateration with the point stored"
  expect "Trilateration"
  shot 45-trilaterated-point-stored
  cp "$device/Projects/Survey1/Survey1.raw" "$shots/Survey1.raw"
  grep -q "^SP,PN3," "$device/Projects/Survey1/Survey1.raw" || screens_fail "no stored-point record of the trilaterated point"
}

if [ "${1:-}" = --walk ]; then
  shift
  walk_setup "$@"
  # The instrument: a GeoCOM total station on a pseudo-terminal, reached as COM9.
  simout=$(mktemp)
  # Level sights; the plane walk's sight rises, so its shot stands above the wall's foot.
  aim=45,90,50
  [ "${TW_WALK_PLANE:-}" != 1 ] || aim=45,80,50
  exec 7> >("$build/testing/tw_tssim" --protocol geocom --aim "$aim" >"$simout")
  for ((i = 0; i < 50; ++i)); do [ -s "$simout" ] && break; sleep 0.1; done
  export TW_COM9=$(head -n1 "$simout")
  [ -n "$TW_COM9" ] || screens_fail "the simulator gave no terminal"
  cat >"$device/Programs/Tarnwell.ini" <<'INI'
[INSTRUMENT]
Type=2
TotalStationProfile=1
[TOTALSTATION01]
Profile=Simulator
Make&Model=65552
Port=9
Baud=115200
Parity=0
DataBits=8
StopBits=1
TargetHeightIR=1.5
EDMDistMin=0
EDMDistMax=10000
EDMDistStdDev=0.01
PrismOffsetFS=0
PrismOffsetBS=0
PrismOffsetRL=0
TargetHeightRL=0
TargetHeightTemp=0
ToleranceHorzAngle=10
ToleranceVertAngle=10
ToleranceDistance=0.05
INI
  # The plane walk keys its wall points in by the store point key: the keyboard shortcuts on.
  [ "${TW_WALK_PLANE:-}" != 1 ] || printf '[SHORTCUTS]\nShortcutsDisable=NO\n' >>"$device/Programs/Tarnwell.ini"
  start_program
  new_job Survey1
  shot 01-main-menu
  menu 4 6 # Instrument
  step="instrument selection"
  expect "Instrument"
  shot 02-instrument
  tap $SK_RIGHT $SK_Y # connect
  step="level after the connect"
  expect "Electronic level" 20
  tap $SK_LEFT $SK_Y # OK
  step="main menu, connected"
  expect "Survey1" 20
  shot 03-main-menu-connected
  menu 1 6 # Start survey
  step="first point question"
  expect "Varnel Layout"
  shot 04-first-point-question
  key Return # Yes
  step="store the first point"
  expect "Store point"
  key Tab
  xdotool type --delay 30 1000
  key Tab
  xdotool type --delay 30 1000
  key Tab
  xdotool type --delay 30 100
  shot 05-store-first-point
  tap $SK_LEFT $SK_Y # Store
  step="survey screen"
  expect "*Survey1*" 20
  shot 06-survey-screen
  # The survey entry opens the drawing tool on the first point; its close key leaves the survey
  # screen with the instrument bar.
  if ((H > W)); then tap 148 -14; else tap ${DRAW_CLOSE_X:-148} ${DRAW_CLOSE_Y:--14}; fi
  stays "*Survey1*"
  shot 06b-survey-screen-after-draw-tool
  # The instrument bar's mode key: the measure modes, station setup first.
  mode_key
  step="measure modes"
  expect "Measure modes"
  shot 07-measure-modes
  menu 0 7
  step="station setup"
  expect "Station setup"
  xdotool type --delay 30 1
  shot 08-station-setup
  tap $SK_LEFT $SK_Y # OK
  step="backsight to measure"
  expect "*Survey1*"
  shot 09-measure-backsight
  measure_key
  step="backsight result"
  expect "Backsight result"
  shot 10-backsight-result
  tap $SK_LEFT $SK_Y # Accept: the circle is set, the station applied
  step="survey screen with the station"
  expect "*Survey1*"
  shot 11-station-set-up
  measure_and_store "measured point" 12-store-measured-point 13-point-stored
  grep -q "^SS,.*FP2," "$device/Projects/Survey1/Survey1.raw" || screens_fail "no side-shot record of point 2"
  if [ "${TW_WALK_PLANE:-}" = 1 ]; then
    plane_view
    exit 0
  fi
  if [ "${TW_WALK_TRILATERATION:-}" = 1 ]; then
    trilateration
    exit 0
  fi
  # The live read-out over the map: the view-control bar's observation key.
  tap 91 16
  stays "*Survey1*"
  shot 14-observation-bar
  tap 18 72 # the read-out's next screen, twice: the measured point's coordinates
  tap 18 72
  stays "*Survey1*"
  shot 15-observation-coordinates
  # The reduced screen: the survey bar's menu key held.
  hold 33 -25
  stays "*Survey1*"
  shot 16-reduced-screen
  tap 350 -13 # without the instrument bar
  stays "*Survey1*"
  shot 17-reduced-without-instrument
  tap 50 -13 # back
  stays "*Survey1*"
  shot 18-survey-screen-again
  key Escape # the survey bar's escape: the reduced screen
  stays "*Survey1*"
  shot 19-reduced-by-key
  key Escape # and back
  stays "*Survey1*"
  shot 20-survey-by-key
  tap 165 -25 # the staking menu, and back
  step="staking menu"
  expect "Stake out"
  shot 21-staking-menu
  tap $SK_RIGHT $SK_Y
  step="survey screen after the staking menu"
  expect "*Survey1*"
  tap 33 -25 # the main menu
  step="main menu from the survey bar"
  expect "Survey1"
  shot 22-main-menu-again
  exit_program Survey1
  # The raw file: the first point, the station with its backsight, the measured point.
  order=$(cut -d, -f1 "$device/Projects/Survey1/Survey1.raw" | grep -E "^(SP|OC|BK|SS)$" | tr '\n' ' ')
  [ "$order" = "SP OC BK SS " ] || screens_fail "raw records in the order: $order"
  echo "ok: surveyed on the simulator"
  exit 0
fi

build="${1:?build directory}"
out="${2:-$build/survey-walk}"
run_walks "$0" "$build" "$out"
