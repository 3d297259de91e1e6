#!/usr/bin/env bash
# The parcels list and the parcel tool in a virtual display, for a look at them: two parcel
# groups, one open with a chosen and a highlighted lot; portrait 240x320 with and without a window
# manager, landscape 640x480; the parcel tool at the bottom of a window.
#   app/cogo/tests/parcels_screens.sh <build folder> <output folder>
set -euo pipefail
build="$(cd "${1:?build folder}" && pwd)"
out="${2:?output folder}"
here="$(cd "$(dirname "$0")" && pwd)"
top="$(cd "$here/../../.." && pwd)"
mkdir -p "$out"
demo="$build/app/cogo/tw_cogo_parcels_demo"
cmake --build "$build" --target tw_cogo_parcels_demo >/dev/null
"$top/testing/screenshot.sh" "$demo" "$out/parcels.png" 240x320 240 320 6000
TW_WM=openbox "$top/testing/screenshot.sh" "$demo" "$out/parcels-wm.png" 240x320 240 320 6000
"$top/testing/screenshot.sh" "$demo" "$out/parcels-landscape.png" 640x480 640 480 6000
"$top/testing/screenshot.sh" "$demo" "$out/parcel-tool.png" 240x320 240 320 6000 tool
