#!/usr/bin/env bash
# Saves screenshots of the project manager, the program settings and the keyboard map under a
# virtual display (xvfb-run, ImageMagick's import). The settings are shown with their first
# group opened by a tap.
#   app/shell/demo/shots.sh <build dir> [output folder]
set -euo pipefail
build="${1:?build directory}"
out="${2:-$build/shell2-screens}"
demo="$build/app/shell/tw_shell2_demo"
[ -x "$demo" ] || { echo "missing $demo" >&2; exit 1; }
mkdir -p "$out"
device=$(mktemp -d)
trap 'rm -rf "$device"' EXIT
# shellcheck source=testing/xvfb_display.sh
source "$(dirname "$0")/../../../testing/xvfb_display.sh"
for screen in manager settings keymap; do
  in_display 480x640 plain -c '
    export TW_DEVICE_ROOT=$3 TW_SCREEN=480x640 QT_QPA_PLATFORM=xcb
    "$1" "$2" 8000 & pid=$!
    sleep 3  # the first paint under a bare X server takes a moment
    if [ "$2" = settings ]; then xdotool mousemove 60 75 click 1; sleep 1; fi
    import -window root "$4/$2.png"
    wait $pid || true
  ' _ "$demo" "$screen" "$device" "$out"
  echo "$out/$screen.png"
done
