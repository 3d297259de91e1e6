#!/usr/bin/env bash
# Screenshots of the station setup and measuring screens under Xvfb, portrait and landscape:
#   app/measure/tests/screens.sh <build folder> <output folder>
# With TW_WM set (e.g. TW_WM=openbox) each screen runs under that window manager.
set -euo pipefail
build="${1:?build folder}"
out="${2:?output folder}"
here="$(cd "$(dirname "$0")/../../.." && pwd)"
demo="$build/app/measure/tw_measure_screens_demo"
mkdir -p "$out"
# The demos keep their settings in a device folder of their own, not the surveyor's.
device=$(mktemp -d)
trap 'rm -rf "$device"' EXIT
export TW_DEVICE_ROOT="$device"
for screen in setup result target manual distance instrument obsbar1 obsbar3; do
  "$here/testing/screenshot.sh" "$demo" "$out/$screen-portrait.png" 480x640 "$screen" --quit-after 5000
  "$here/testing/screenshot.sh" "$demo" "$out/$screen-landscape.png" 640x480 "$screen" --landscape --quit-after 5000
done
