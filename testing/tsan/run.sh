#!/usr/bin/env bash
# The instrument link's threaded tests under ThreadSanitizer: the status and receive threads of
# the total-station object, the instrument tool bar, the level dialog and prompts posted from
# other threads, all together on the simulators (pseudo-terminals). Builds in <worktree>/build-tsan
# (only these test programs), runs each test through CTest with a time-out and fails on any
# report. The whole run ends within TW_TSAN_LIMIT seconds (2 hours) whatever happens;
# TW_TSAN_JOBS sets the build's parallel jobs (2).
#   testing/tsan/run.sh [CTest name pattern]
set -euo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"
build="$top/build-tsan"
pattern="${1:-^(InstrumentBarWindow|LevelDialog|StatusThread|MoreFamilies|Robot5600Link|GeoCom[^.]*|RadioLink|T2Link)\.}"
limit="${TW_TSAN_LIMIT:-7200}"
end=$(($(date +%s) + limit))
left() { local n=$((end - $(date +%s))); echo $((n > 1 ? n : 1)); }
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$top}"
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTW_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -g" -DCMAKE_C_FLAGS="-fsanitize=thread -g" \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread \
  -DCMAKE_PROJECT_INCLUDE="$top/testing/tsan/Scope.cmake" -DTW_TEST_TIMEOUT_SCALE=4 >/dev/null
timeout --kill-after=60 "$(left)" cmake --build "$build" -j "${TW_TSAN_JOBS:-2}" --target tw_totalstation_ui_tests tw_totalstation_tests
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 suppressions=$top/testing/tsan/suppressions.txt"
export QT_QPA_PLATFORM=offscreen
# Only the tests of the two programs built here match the pattern. A test past its time-out (its
# own, four times as long here, else ten minutes) is ended by CTest and fails; the whole run is
# ended at the limit.
status=0
(cd "$build" && timeout --kill-after=60 "$(left)" \
  ctest --output-on-failure --timeout 600 -j 2 -R "$pattern" --no-tests=error) || status=$?
log="$build/Testing/Temporary/LastTest.log"
if [ -f "$log" ] && grep -q "WARNING: ThreadSanitizer" "$log"; then
  grep -n "WARNING: ThreadSanitizer\|SUMMARY: ThreadSanitizer" "$log" | head -20
  echo "ThreadSanitizer reports in $log (above)."
  [ "$status" -ne 0 ] || status=1
fi
exit $status
