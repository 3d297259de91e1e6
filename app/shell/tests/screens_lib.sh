# shellcheck shell=bash disable=SC2034
# Helpers for the screen walks (screens.sh, screens_data.sh); sourced, not run.
# shellcheck source=testing/xvfb_display.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../../testing/xvfb_display.sh"
# shellcheck source=testing/require.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../../testing/require.sh"
#
# Each walk runs in a virtual display once per mode (bare X server, then openbox) and per
# orientation. Taps are addressed to the window that has the focus, at its own coordinates
# measured from its actual size: soft keys from its bottom, header icons from its top right,
# menu entries where the menu's layout puts them. Every step waits for the window it expects
# (by title, and a window other than the one just tapped) and the walk stops with a failure
# when it does not come.

# A coordinate inside the window: N from its left/top, -N from its right/bottom, P% of its size.
screens_coord() {
  local v=$1 size=$2
  case $v in
    *%) echo $((size * ${v%\%} / 100)) ;;
    -*) echo $((size + v)) ;;
    *) echo "$v" ;;
  esac
}

# Soft-key positions that hit the same key in every key layout and orientation: the left key
# (OK, Yes, Map), the middle one and the right one (Cancel, Back, Quit, Exit).
SK_LEFT=16% SK_MIDDLE=50% SK_RIGHT=84% SK_Y=-17
# The job list's own bottom row: New and Open.
JL_NEW=61% JL_OPEN=86%

# A failed step: its reason, and a picture of the screen as it was (failed.png).
screens_fail() {
  echo "FAILED: $*" >&2
  [ -z "${shots:-}" ] || import -window root "$shots/failed.png" 2>/dev/null || true
  exit 1
}

screens_title() { xdotool getwindowname "$1" 2>/dev/null || true; }

# expect TITLE [seconds]: waits until a window other than the one tapped last has the focus and
# its title matches TITLE (a shell pattern); it becomes the window that later taps go to.
expect() {
  local want=$1 limit=${2:-10} i id title=""
  for ((i = 0; i < limit * 10; ++i)); do
    id=$(xdotool getwindowfocus 2>/dev/null || true)
    if [ -n "$id" ] && [ "$id" != "${tapped:-}" ]; then
      title=$(screens_title "$id")
      # shellcheck disable=SC2053
      if [[ $title == $want ]]; then
        win=$id
        eval "$(xdotool getwindowgeometry --shell "$win")"
        W=$WIDTH H=$HEIGHT
        sleep 0.5  # the first paint lays the controls out
        echo "  [$W x $H] $title"
        return 0
      fi
    fi
    sleep 0.1
  done
  id=$(xdotool getwindowfocus 2>/dev/null || true)
  screens_fail "${step:-walk}: expected the window \"$want\", the focus is on \"$(screens_title "$id")\""
}

# stays TITLE: the window tapped last still has the focus (a step that changes nothing else).
stays() {
  sleep 0.8
  local id
  id=$(xdotool getwindowfocus 2>/dev/null || true)
  [ "$id" = "$win" ] || screens_fail "${step:-walk}: the window \"$1\" lost the focus to \"$(screens_title "$id")\""
  tapped=""
}

# tap X Y: a tap in the current window (coordinates as screens_coord reads them).
tap() {
  local x y
  x=$(screens_coord "$1" "$W")
  y=$(screens_coord "$2" "$H")
  xdotool mousemove --window "$win" "$x" "$y" click 1
  tapped=$win
}

# key NAME...: keys pressed in the window that has the focus.
key() {
  xdotool key "$@"
  tapped=$win
}

# menu I N: taps entry I (from 0) of a menu of N entries. The entries are 35 pixels high with a
# gap of one, in one centred column on the panel between the header (20) and the soft keys
# (32), or in two columns when one does not fit, or from the top with a scroll bar.
menu() {
  local i=$1 n=$2 ph pw x y rows top
  ph=$((H - 57)) pw=$((W - 6))
  if ((n * 36 + 1 <= ph)); then
    y=$((22 + (ph - n * 36 + 1) / 2 + i * 36 + 17))
    x=$((W / 2))
  else
    rows=$(((n + 1) / 2))
    if ((rows * 36 + 1 <= ph)); then top=$((22 + (ph - rows * 36 + 1) / 2)); else top=23; fi
    y=$((top + (i / 2) * 36 + 17))
    if ((i % 2)); then x=$((3 + 3 * pw / 4)); else x=$((3 + pw / 4)); fi
  fi
  tap "$x" "$y"
}

# shot NAME: a picture of the whole screen.
shot() {
  sleep 0.7
  import -window root "$shots/$1.png"
}

# open_demo_job: from the program's start (its start tip) to the main menu of the sample job
# "Demo".
open_demo_job() {
  step="start tip"
  expect "Tip of the day" 20
  key Return
  step="job menu"
  expect "Varnel Layout"
  menu 0 1 # Open or new job
  step="job list"
  expect "Project manager"
  tap 100 77 # the Demo row
  tap $JL_OPEN $SK_Y
  step="main menu of Demo"
  expect "Demo"
}

# add_background_map: from a job's main menu through Job, Import / export and Background maps
# to the file browser that adds a background map.
add_background_map() {
  menu 0 6 # Job
  step="job menu"
  expect "Varnel Layout"
  menu 1 3 # Import / export
  step="import / export"
  expect "Import / export"
  menu 2 4 # Background maps, then a file to add
  step="file browser"
  expect "Add background map"
}

# new_job NAME: from the program's start (its start tip) to the main menu of a new job NAME
# with the default units.
new_job() {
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
  xdotool type --delay 50 "$1"
  tap $SK_LEFT $SK_Y # OK
  step="units of the new job"
  expect "Units"
  tap $SK_LEFT $SK_Y # OK
  step="main menu"
  expect "$1"
}

# exit_program TITLE: from the main menu titled TITLE, the exit and its question answered yes;
# the program must end with exit code 0.
exit_program() {
  tap $SK_RIGHT $SK_Y # Exit
  step="exit question"
  expect "$1"
  tap $SK_LEFT $SK_Y # Yes
  wait_program_end
  [ "$code" -eq 0 ] || screens_fail "exit code $code after the exit question"
}

# The program in the background; it is ended when the walk ends, whatever happens.
start_program() {
  "$program" &
  pid=$!
  tapped=""
}
stop_program() {
  if [ -n "${pid:-}" ] && kill -0 "$pid" 2>/dev/null; then
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null || true
  fi
  pid=""
}

# waits up to 10 s for the program to end; its exit code in $code, 255 when it is still running.
wait_program_end() {
  local i
  for ((i = 0; i < 20; ++i)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.5
  done
  if kill -0 "$pid" 2>/dev/null; then
    code=255
    return
  fi
  code=0
  wait "$pid" || code=$?
  pid=""
}

# run_walks SCRIPT BUILD OUT [ARGS]: runs SCRIPT's walk ("SCRIPT --walk ...") in a fresh virtual
# display for each mode and orientation, screenshots under OUT/<mode>-<orientation>. The
# orientations are SCREENS_ORIENTATIONS ("portrait landscape" unless set).
run_walks() {
  local script=$1 build=$2 out=$3 failed=0 mode orientation size
  local modes="plain"
  if command -v openbox >/dev/null; then
    modes="plain openbox"
  else
    echo "openbox is missing: the walk under a window manager is left out" >&2
    failed=1
  fi
  for orientation in ${SCREENS_ORIENTATIONS:-portrait landscape}; do
    case $orientation in
      portrait) size=480x640 ;;
      landscape) size=640x480 ;;
      *) echo "unknown orientation $orientation" >&2; return 1 ;;
    esac
    for mode in $modes; do
      echo "== $mode $orientation"
      mkdir -p "$out/$mode-$orientation"
      in_display "$size" "$mode" "$script" --walk "$build" "$out/$mode-$orientation" "$mode" "$size" ||
        { echo "== $mode $orientation: FAILED" >&2; failed=1; }
    done
  done
  echo "screens in $out"
  return $failed
}

# In the display (with its window manager, when the mode names one): the device folder and the
# program's environment.
walk_setup() {
  build=$1 shots=$2 mode=$3 size=$4
  program="$build/bin/VarnelLayoutWM6"
  [ -x "$program" ] || screens_fail "missing $program"
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
  device=$(mktemp -d)
  mkdir -p "$device/Programs/Help" "$device/Projects"
  cp -r "$root/resources/sample/Projects/." "$device/Projects/"
  cp -r "$root/resources/sample/Help/." "$device/Programs/Help/"
  export TW_DEVICE_ROOT=$device TW_SCREEN=$size QT_QPA_PLATFORM=xcb
  trap 'stop_program; rm -rf "$device"' EXIT
}
