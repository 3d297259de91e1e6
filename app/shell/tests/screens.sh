#!/usr/bin/env bash
# Drives the program in a virtual display and saves a screenshot of each screen: start tip, job
# menu, job list, new job name, its units page, main menu of the new job, job list again, main
# menu of the opened sample job; the map screen and back to the main menu (by its menu key, by
# Escape and by Enter); program settings opened from the job menu's settings and closed again;
# a help page opened and closed; the exit question; and a second start while the first runs.
# The walk runs twice: on the bare X server and under a window manager (openbox), each into
# its own folder. The window titles that have the focus are printed along the way.
# Needs xvfb-run, xdotool, ImageMagick's import and openbox.
#   app/shell/tests/screens.sh <build dir> [output folder]
set -euo pipefail
build="${1:?build directory}"
out="${2:-$build/shell-screens}"
root=$(cd "$(dirname "$0")/../../.." && pwd)
program="$build/bin/VarnelLayoutWM6"
[ -x "$program" ] || { echo "missing $program" >&2; exit 1; }

walk() {
  local wm=$1 shots="$out/$1"
  local device
  device=$(mktemp -d)
  mkdir -p "$shots" "$device/Programs/Help" "$device/Projects"
  cp -r "$root/resources/sample/Projects/." "$device/Projects/"
  cp -r "$root/resources/sample/Help/." "$device/Programs/Help/"
  echo "== $wm"
  xvfb-run -a -s "-screen 0 480x640x24" bash -c '
    set -u
    program=$1 out=$2 wm=$4
    export TW_DEVICE_ROOT=$3 TW_SCREEN=480x640 QT_QPA_PLATFORM=xcb
    if [ "$wm" = openbox ]; then openbox >/dev/null 2>&1 & wmpid=$!; sleep 1; fi
    shot() { sleep 1.5; import -window root "$out/$1.png"; }
    # Taps land in the window that has the focus, at its own coordinates, so a window
    # manager'"'"'s frame does not move them.
    click() { xdotool mousemove --window "$(xdotool getwindowfocus)" "$1" "$2" click 1; }
    focused() { echo "$1: focus on \"$(xdotool getwindowfocus getwindowname 2>/dev/null)\""; }
    "$program" & pid=$!
    sleep 3; shot 01-start-tip
    # A second start while the first runs is refused with its message.
    "$program" & second=$!
    sleep 2; shot 02-second-start-refused
    kill $second 2>/dev/null; wait $second 2>/dev/null
    click 100 623                       # close the tip (OK)
    shot 03-job-menu
    click 240 313                       # Open or new job
    shot 04-job-list
    click 290 623                       # New
    shot 05-new-job-name
    xdotool type --delay 50 Site42
    click 100 623                       # OK on the name
    shot 06-new-job-units
    click 100 623                       # OK on the units page
    shot 07-main-menu-new-job
    click 240 221                       # Job
    shot 08-job-menu
    click 240 275                       # Open or new job
    sleep 1; click 100 92               # the Demo row (listed after the newer job)
    shot 09-job-list-open
    click 400 623                       # Open (Demo)
    shot 10-main-menu-demo
    # The map screen has its bar; its menu key, Escape and Enter (the menu key has the focus)
    # each lead back to the main menu.
    click 100 623                       # Map
    shot 11-map
    focused map
    click 200 627                       # Menu on the map bar
    shot 12-main-menu-from-map
    click 100 623; sleep 1; xdotool key Escape
    shot 13-main-menu-after-escape
    click 100 623; sleep 1; xdotool key Return
    shot 14-main-menu-after-enter
    # Program settings from the job menu: on top and focused; closed, the menus come back.
    click 240 221                       # Job
    sleep 1; click 240 349              # Settings
    sleep 1; click 240 367              # Program settings
    shot 15-program-settings
    focused "program settings"
    click 360 623                       # Cancel
    shot 16-after-program-settings
    focused "after program settings"
    # A help page over the main menu, then closed: the main menu is visible again.
    click 471 10                        # ? in the header
    shot 17-help-page
    focused "help page"
    click 100 623                       # OK (closes the page)
    shot 18-after-help-page
    focused "after help page"
    click 360 623                       # Exit
    shot 19-exit-question
    click 120 623                       # Yes
    for i in 1 2 3 4 5 6 7 8 9 10; do kill -0 $pid 2>/dev/null || break; sleep 0.5; done
    status=0
    if kill -0 $pid 2>/dev/null; then
      echo "program still running after the exit question" >&2
      kill $pid; status=1
    else
      wait $pid; echo "program exit code $?"
    fi
    if [ "$wm" = openbox ]; then kill $wmpid 2>/dev/null; fi
    exit $status
  ' _ "$program" "$shots" "$device" "$wm" || failed=1
  ls "$device/Projects" "$device/Projects/Site42" || failed=1
  if grep -q "RecentProject=Demo" "$device/Programs/Tarnwell.ini"; then echo "recent job saved"; else failed=1; fi
  rm -rf "$device"
}

failed=0
walk plain
if command -v openbox >/dev/null; then walk openbox; else echo "openbox is missing: the walk under a window manager is left out" >&2; fi
echo "screens in $out"
exit $failed
