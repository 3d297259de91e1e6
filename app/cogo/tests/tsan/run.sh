#!/usr/bin/env bash
# The local transformation's parameter set under ThreadSanitizer (see LtRace.cpp); any report
# of the sanitizer or a mixed set fails the run.
#   app/cogo/tests/tsan/run.sh
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
top="$(cd "$here/../../../.." && pwd)"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
g++ -std=c++20 -fsanitize=thread -O1 -g -I"$top" "$here/LtRace.cpp" "$top/app/cogo/LtParamSet.cpp" -o "$out/race"
TSAN_OPTIONS="halt_on_error=1 exitcode=66" "$out/race"
