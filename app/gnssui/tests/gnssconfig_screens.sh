#!/usr/bin/env bash
# Screenshots of the GNSS configuration's screens under Xvfb (testing/screenshot.sh):
#   app/gnssui/tests/gnssconfig_screens.sh <build folder> <output folder>
# With TW_WM=openbox the same screens are taken under a window manager.
set -euo pipefail
build="${1:?build folder}"
out="${2:?output folder}"
here="$(cd "$(dirname "$0")/../../.." && pwd)"
mkdir -p "$out"
demo="$build/app/gnssui/tw_gnssconfig_demo"
for screen in menu reference-menu sensor-com sensor-bt rover reference modem link antenna auto measuring measured \
  position position-nofix sensor-info link-base link-lband logging log-files sky-plot sky-list terminal \
  reference-known reference-auto radio lband-channels; do
  "$here/testing/screenshot.sh" "$demo" "$out/gnss-$screen.png" 480x640 6000 portrait "$screen"
done
"$here/testing/screenshot.sh" "$demo" "$out/gnss-ntrip.png" 640x480 6000 landscape ntrip
"$here/testing/screenshot.sh" "$demo" "$out/gnss-sensor-landscape.png" 640x480 6000 landscape sensor-com
"$here/testing/screenshot.sh" "$demo" "$out/gnss-radio-landscape.png" 640x480 6000 landscape radio
"$here/testing/screenshot.sh" "$demo" "$out/gnss-lband-channels-landscape.png" 640x480 6000 landscape lband-channels
for screen in measured sky-plot reference-known reference-auto; do
  "$here/testing/screenshot.sh" "$demo" "$out/gnss-$screen-landscape.png" 640x480 6000 landscape "$screen"
done
