#!/usr/bin/env bash
# The COGO screens in a virtual display, for a look at them: the local transformation's point
# pairs (list and pair page) and its parameters on the published six-point example, the triangle
# solver (portrait and landscape), the tape distances, and the drawing and baseline tool bars; portrait
# 240x320, with and without a window manager.
#   app/cogo/tests/screens.sh <build folder> <output folder>
set -euo pipefail
build="$(cd "${1:?build folder}" && pwd)"
out="${2:?output folder}"
here="$(cd "$(dirname "$0")" && pwd)"
top="$(cd "$here/../../.." && pwd)"
mkdir -p "$out"
demo="$build/app/cogo/tw_cogo_demo"
cmake --build "$build" --target tw_cogo_demo >/dev/null
for screen in lt-pairs lt-pair lt-params triangle tape rottrans rottrans-shift rottrans-scale; do
  "$top/testing/screenshot.sh" "$demo" "$out/$screen.png" 240x320 "$screen" 240 320 6000
done
TW_WM=openbox "$top/testing/screenshot.sh" "$demo" "$out/lt-pairs-wm.png" 240x320 lt-pairs 240 320 6000
# The drawing tool bar in its line, arc and join modes, and the baseline tool bar (480x640).
for screen in draw-line draw-arc draw-join baseline; do
  "$top/testing/screenshot.sh" "$demo" "$out/$screen.png" 480x640 "$screen" 480 640 5000
done
TW_SCREEN=640x480; "$top/testing/screenshot.sh" "$demo" "$out/triangle-landscape.png" $TW_SCREEN triangle 640 480 6000
