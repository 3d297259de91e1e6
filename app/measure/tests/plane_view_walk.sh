#!/usr/bin/env bash
# The survey walk on the instrument simulator as far as a station set up and a point measured,
# then the planar projection through the two job points from the measure modes, the map's 3D
# view and its plane view key, and a shot onto the plane; screenshots of each step.
#   app/measure/tests/plane_view_walk.sh <build dir> [output folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export TW_WALK_PLANE=1
exec "$here/survey_walk.sh" "${1:?build directory}" "${2:-$1/plane-view-walk}"
