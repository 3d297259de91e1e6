#!/usr/bin/env bash
# Shows a small map scene in a window on a virtual X server and saves a screenshot.
#   screenshot.sh <path to tw_graphics_window_demo> <output.png>
set -euo pipefail
demo=${1:?demo program}
out=${2:-map-window.png}
# shellcheck source=testing/xvfb_display.sh
source "$(dirname "$0")/../../../testing/xvfb_display.sh"
in_display 640x800 plain -c '
  QT_QPA_PLATFORM=xcb "$1" 4 &
  app=$!
  sleep 2
  import -window root "$2"
  wait "$app"
' _ "$demo" "$out"
echo "screenshot written to $out"
