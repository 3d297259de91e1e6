#!/usr/bin/env bash
# The instrument link's threaded tests under ThreadSanitizer: the status and receive threads of
# the total-station object, the instrument tool bar, the level dialog and prompts posted from
# other threads, all together on the simulators (pseudo-terminals). Builds in <worktree>/build-tsan
# (only these test programs) and fails on any report.
#   testing/tsan/run.sh [gtest filter]
set -euo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"
build="$top/build-tsan"
filter="${1:-InstrumentBarWindow.*:LevelDialog.*:StatusThread.*:MoreFamilies.*:Robot5600Link.*:GeoCom*:RadioLink.*:T2Link.*}"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTW_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -g" -DCMAKE_C_FLAGS="-fsanitize=thread -g" \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread \
  -DCMAKE_PROJECT_INCLUDE="$top/testing/tsan/Scope.cmake" >/dev/null
cmake --build "$build" -j 2 --target tw_totalstation_ui_tests tw_totalstation_tests
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 suppressions=$top/testing/tsan/suppressions.txt"
export QT_QPA_PLATFORM=offscreen
status=0
for t in tw_totalstation_ui_tests tw_totalstation_tests; do
  "$build/app/totalstation/$t" --gtest_filter="$filter" || status=$?
done
exit $status
