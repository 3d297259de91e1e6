#!/usr/bin/env bash
# Pictures of the road editors in a virtual display (testing/screenshot.sh, one run of the
# roads demo each), upright and wide (TW_SCREEN=640x480), on the sample road of the shared
# LandXML samples and the published crest curve: the alignment editor with and without its
# preview, each element editor, the spiral-curve-spiral and chain editors, the profile editor
# with its view, its query fields and its high/low list. One shot also under openbox.
# Needs xvfb-run and ImageMagick's import.
#   app/roads/tests/editor_screens.sh <build dir> [output folder]
set -euo pipefail
build="${1:?build directory}"
out="${2:-$build/roads-screens}"
root=$(cd "$(dirname "$0")/../../.." && pwd)
demo="$build/app/roads/tw_road_editors_demo"
sample="$root/../shared/data/landxml/samples/mac999_landxml_road_cl_sample.xml"
cmake --build "$build" --target tw_road_editors_demo >/dev/null
mkdir -p "$out"
device=$(mktemp -d)
trap 'rm -rf "$device"' EXIT
shot() {
  local name=$1 size=$2
  shift 2
  TW_SCREEN=$size TW_DEVICE_ROOT="$device" "$root/testing/screenshot.sh" "$demo" "$out/$name.png" "$size" "$@" "$sample" 5000
}
for size in 480x640 640x480; do
  for screen in align preview line curve spiral scs chain profile highlow query; do
    shot "${screen}_${size}" "$size" "$screen"
  done
done
TW_WM=openbox shot "align_openbox" 480x640 align
