#!/usr/bin/env bash
# The point pattern dialog in a virtual display, for a look at it: offsets in the grid (one
# still without Y) and the preview with its axes; portrait 240x320 with and without a window
# manager, and landscape 640x480; the pattern tool bar at the bottom of a window.
#   app/cogo/tests/pattern_screens.sh <build folder> <output folder>
set -euo pipefail
build="$(cd "${1:?build folder}" && pwd)"
out="${2:?output folder}"
here="$(cd "$(dirname "$0")" && pwd)"
top="$(cd "$here/../../.." && pwd)"
mkdir -p "$out"
demo="$build/app/cogo/tw_cogo_pattern_demo"
cmake --build "$build" --target tw_cogo_pattern_demo >/dev/null
"$top/testing/screenshot.sh" "$demo" "$out/pattern.png" 240x320 240 320 6000
TW_WM=openbox "$top/testing/screenshot.sh" "$demo" "$out/pattern-wm.png" 240x320 240 320 6000
"$top/testing/screenshot.sh" "$demo" "$out/pattern-landscape.png" 640x480 640 480 6000
"$top/testing/screenshot.sh" "$demo" "$out/pattern-bar.png" 240x320 240 320 6000 bar
