#!/usr/bin/env bash
# The read-out's feeders under ThreadSanitizer: the screens and their lock compiled with
# -fsanitize=thread against plain seams (no shell), three feeder threads at full speed for two
# seconds against a user-interface loop. Prints the screens shown and the posts made; any
# report of ThreadSanitizer fails the run.
#   app/measure/tests/tsan/run.sh <build folder>
set -euo pipefail
build="$(cd "${1:?build folder}" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
top="$(cd "$here/../../../.." && pwd)"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
g++ -std=c++20 -fsanitize=thread -O1 -g -I"$top" "$here/TsanFeeders.cpp" "$here/TsanSeams.cpp" \
  "$top/app/measure/ObservationScreens.cpp" "$build/tools/calc/libtw_calc.a" \
  "$build/platform/framework/values/libtw_values.a" "$(find "$build/platform" -name libtw_system.a | head -1)" \
  -lasound -o "$out/feeders"
TSAN_OPTIONS="halt_on_error=1 exitcode=66" "$out/feeders"
