#!/usr/bin/env bash
# Saves screenshots of the store/edit point dialog on the upright and the wide screen and of
# the advanced point options (testing/screenshot.sh under a virtual display).
#   app/jobdata/demo/shots.sh <build dir> [output folder]
set -euo pipefail
build="${1:?build directory}"
out="${2:-$build/editpoints-screens}"
here="$(cd "$(dirname "$0")" && pwd)"
demo="$build/app/jobdata/tw_jobdata_editpoints_demo"
[ -x "$demo" ] || { echo "missing $demo" >&2; exit 1; }
mkdir -p "$out"
device=$(mktemp -d)
trap 'rm -rf "$device"' EXIT
export TW_DEVICE_ROOT="$device"
for screen in 480x640 640x480; do
  TW_SCREEN=$screen "$here/../../../testing/screenshot.sh" "$demo" "$out/store-$screen.png" "$screen" store 6000
done
TW_SCREEN=480x640 "$here/../../../testing/screenshot.sh" "$demo" "$out/advanced-480x640.png" 480x640 advanced 6000
