#!/usr/bin/env bash
# Shows the framework's sample dialog in a virtual X display and saves a screenshot of it.
#   platform/framework/tests/screenshot.sh <build dir> [output.png] [screen WxH] [demo arguments...]
# "--full-screen" as a demo argument shows the main window over the whole screen with a page
# over it, the way the program shows its screens (the header and the bottom key must show in
# full). TW_WM=openbox runs that window manager on the display first.
#   TW_WM=openbox platform/framework/tests/screenshot.sh build shot.png 480x640 --full-screen
set -euo pipefail
build="${1:?build directory}"
out="${2:-$build/framework-dialog.png}"
screen="${3:-640x480}"
shift $(($# < 3 ? $# : 3))
TW_SCREEN="$screen" exec "$(dirname "$0")/../../../testing/screenshot.sh" "$build/platform/framework/tw_framework_demo" \
  "$out" "$screen" --quit-after 7000 "$@"
