#!/usr/bin/env bash
# Screenshots of the instrument tool bar and the electronic level on a simulated instrument,
# in both layouts, with and without a window manager (testing/screenshot.sh).
#   app/totalstation/tests/instrument_screens.sh <build dir> <output dir>
set -euo pipefail
build="${1:?build dir}"
out="${2:?output dir}"
here="$(cd "$(dirname "$0")/../../.." && pwd)"
demo="$build/app/totalstation/tw_instrument_demo"
mkdir -p "$out"
"$here/testing/screenshot.sh" "$demo" "$out/bar_portrait.png" 480x640 6000 portrait bar
"$here/testing/screenshot.sh" "$demo" "$out/bar_landscape.png" 640x480 6000 landscape bar
"$here/testing/screenshot.sh" "$demo" "$out/gnss_bar_landscape.png" 640x480 6000 landscape gnss
TW_WM=openbox "$here/testing/screenshot.sh" "$demo" "$out/gnss_bar_portrait_wm.png" 480x640 6000 portrait gnss
"$here/testing/screenshot.sh" "$demo" "$out/level_tilted.png" 480x640 6000 portrait level tilted
TW_WM=openbox "$here/testing/screenshot.sh" "$demo" "$out/level_flat_wm.png" 640x480 6000 landscape level flat
"$here/testing/screenshot.sh" "$demo" "$out/foif_portrait.png" 480x640 6000 portrait foif
"$here/testing/screenshot.sh" "$demo" "$out/scan_portrait.png" 480x640 6000 portrait scan
TW_WM=openbox "$here/testing/screenshot.sh" "$demo" "$out/scan_landscape_wm.png" 640x480 6000 landscape scan
"$here/testing/screenshot.sh" "$demo" "$out/configuration_portrait.png" 480x640 6000 portrait config
# The measure modes the instrument bar offers without a station set up.
"$here/testing/screenshot.sh" "$demo" "$out/modes_portrait.png" 480x640 6000 portrait modes
TW_WM=openbox "$here/testing/screenshot.sh" "$demo" "$out/modes_landscape_wm.png" 640x480 6000 landscape modes
for page in edm make radio search tolerance joystick angle; do
  "$here/testing/screenshot.sh" "$demo" "$out/${page}_portrait.png" 480x640 6000 portrait "$page"
done
TW_WM=openbox "$here/testing/screenshot.sh" "$demo" "$out/edm_landscape_wm.png" 640x480 6000 landscape edm
# The prism lock on the bar: locked, lost after a lock, and a search under way.
for state in locked lost searching; do
  "$here/testing/screenshot.sh" "$demo" "$out/lock_${state}_portrait.png" 480x640 6000 portrait lock "$state"
done
TW_WM=openbox "$here/testing/screenshot.sh" "$demo" "$out/lock_locked_landscape_wm.png" 640x480 6000 landscape lock locked
# The search and joystick pages on the Robotic model.
for page in search joystick; do
  "$here/testing/screenshot.sh" "$demo" "$out/${page}_robotic_portrait.png" 480x640 6000 portrait "$page" robotic
  TW_WM=openbox "$here/testing/screenshot.sh" "$demo" "$out/${page}_robotic_landscape_wm.png" 640x480 6000 landscape "$page" robotic
done
