#!/usr/bin/env bash
# Pictures of the stake-out screens in a virtual display (testing/screenshot.sh, one run of the
# stake-out demo each): the stake points screen, the stake bar on its deltas, direction and
# elevation pages with a fix outside and inside the tolerance (the deltas also on the observation
# bar's stake-out page), the stake information and stake height dialogs, the store report and
# the alignment stake-out screen in portrait and landscape.
# Needs xvfb-run and ImageMagick's import.
#   app/stakeout/tests/stake_screens.sh <build dir> [output folder]
set -euo pipefail
build="${1:?build directory}"
out="${2:-$build/stake-screens}"
root=$(cd "$(dirname "$0")/../../.." && pwd)
demo="$build/app/stakeout/tw_stake_demo"
cmake --build "$build" --target tw_stake_demo >/dev/null
mkdir -p "$out"
device=$(mktemp -d)
trap 'rm -rf "$device"' EXIT
shot() {
  local name=$1
  shift
  TW_DEVICE_ROOT="$device" "$root/testing/screenshot.sh" "$demo" "$out/$name.png" 480x640 "$@"
}
shot points points 5000
shot info info 5000
shot height height 5000
shot report report 5000
shot stakelist stakelist 5000
# The fix 0.78 m from the target, then 2 cm from it (within the 3 cm tolerance).
shot page1_out bar 5000 100.6 200.5 5.12
shot page1_in bar 5000 100.01 200.02 5.005
shot page2_out bar2 5000 100.6 200.5 5.12
shot page2_in bar2 5000 100.01 200.02 5.005
shot obsbar_out obsbar 5000 100.6 200.5 5.12
shot obsbar_in obsbar 5000 100.01 200.02 5.005
shot page5_out elevation 5000 100.6 200.5 5.12
shot page5_in elevation 5000 100.6 200.5 5.01
shot cutsheet cutsheet 5000
shot viewer viewer 5000
shot line line 5000
shot line_bar linebar 5000 102.0 160.0 0
shot align align 5000
TW_DEVICE_ROOT="$device" "$root/testing/screenshot.sh" "$demo" "$out/align_wide.png" 640x480 alignwide 5000
