#!/usr/bin/env bash
# The survey walk on the instrument simulator as far as a station set up and a point measured,
# then trilateration from the measure modes on those two points: a new point with a distance
# from each, the circles and their crossing on the map, and the point stored; screenshots of
# each step.
#   app/measure/tests/trilateration_walk.sh <build dir> [output folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export TW_WALK_TRILATERATION=1
exec "$here/survey_walk.sh" "${1:?build directory}" "${2:-$1/trilateration-walk}"
