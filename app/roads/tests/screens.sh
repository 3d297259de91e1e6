#!/usr/bin/env bash
# Pictures of the road and surface screens in a virtual display (testing/screenshot.sh, one run
# of the roads demo each, on a job with the mac999 sample road and the lutra sample surfaces):
# the alignment manager, the road settings (portrait and landscape), the template editor with
# its preview and by station, the zone editor, the surface manager with displays on, the surface
# settings, the volume dialog and its report, and the volume-area bar in the main frame. Needs
# xvfb-run and ImageMagick's import.
#   app/roads/tests/screens.sh <build dir> [output folder]
set -euo pipefail
build="${1:?build directory}"
out="${2:-$build/roads-screens}"
root=$(cd "$(dirname "$0")/../../.." && pwd)
demo="$build/app/roads/tw_roads_demo"
cmake --build "$build" --target tw_roads_demo >/dev/null
mkdir -p "$out"
device=$(mktemp -d)
trap 'rm -rf "$device"' EXIT
shot() {
  local name=$1 size=$2
  shift 2
  TW_DEVICE_ROOT="$device" TW_WM="${TW_WM:-}" "$root/testing/screenshot.sh" "$demo" "$out/$name.png" "$size" "$@"
}
shot list 480x640 list 5000
shot settings 480x640 settings 5000
shot settings_landscape 640x480 settings 5000 1
shot template 480x640 template 5000
shot preview 480x640 preview 5000
shot bystation 480x640 bystation 5000
shot zone 480x640 zone 5000
shot surfaces 480x640 surfaces 5000
shot surfsettings 480x640 surfsettings 5000
shot volume 480x640 volume 5000
shot report 480x640 report 5000
shot template_landscape 640x480 bystation 5000 1
shot boundary 480x640 boundary 5000
# The main frame takes its size from TW_SCREEN.
TW_SCREEN=640x480 shot boundary_landscape 640x480 boundary 5000 1
# The same screens under a window manager.
TW_WM=openbox shot settings_openbox 480x640 settings 5000
TW_WM=openbox shot zone_openbox 480x640 zone 5000
