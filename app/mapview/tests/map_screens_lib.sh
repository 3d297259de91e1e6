# Shared start of the map screen walks: checks the program is built and makes a device folder
# with the sample job, the help pages and the sample job's generated site of points.
# Sets: root, program, device (removed on exit). Source it after setting build and out.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
# shellcheck source=testing/xvfb_display.sh
source "$root/testing/xvfb_display.sh"
program="$build/bin/VarnelLayoutWM6"
[ -x "$program" ] || { echo "missing $program" >&2; exit 1; }
device=$(mktemp -d)
trap 'rm -rf "$device"' EXIT
mkdir -p "$out" "$device/Programs/Help" "$device/Projects"
cp -r "$root/resources/sample/Projects/." "$device/Projects/"
cp -r "$root/resources/sample/Help/." "$device/Programs/Help/"
if [ -x "$build/app/mapview/tw_map_sample_points" ]; then
  "$build/app/mapview/tw_map_sample_points" "$device/Projects/Demo/Demo.dbf" "$device/Projects/Demo/Demo_figures.dbf"
fi
export TW_WALK_STEPS="$root/app/mapview/tests/map_walk_steps.sh"
