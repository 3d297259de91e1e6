#!/usr/bin/env bash
# The whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer (clang, with the
# float-to-integer overflow check). Builds in <worktree>/build-asan and fails on any report.
#   testing/sanitize/run.sh [ctest arguments, e.g. -L system]
# TW_SANITIZE_JOBS sets the build's and the run's parallel jobs (5), TW_SANITIZE_LIMIT the
# limit in seconds on the whole run (3 hours).
set -euo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"
build="$top/build-asan"
jobs="${TW_SANITIZE_JOBS:-5}"
limit="${TW_SANITIZE_LIMIT:-10800}"
end=$(($(date +%s) + limit))
left() { local n=$((end - $(date +%s))); echo $((n > 1 ? n : 1)); }
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$top}"
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTW_BUILD_BENCH=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTW_SANITIZE=ON -DTW_TEST_TIMEOUT_SCALE=3 >/dev/null
timeout --kill-after=60 "$(left)" cmake --build "$build" -j "$jobs"
# Every report ends its program with a failure; the logs are also searched, for reports of
# programs a test starts whose exit status it does not check.
export ASAN_OPTIONS="detect_leaks=1 abort_on_error=0 exitcode=66 detect_stack_use_after_return=1 strict_string_checks=1 check_initialization_order=1"
export UBSAN_OPTIONS="halt_on_error=1 exitcode=67 print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$top/testing/sanitize/lsan.supp print_suppressions=0"
export QT_QPA_PLATFORM=offscreen
status=0
# A test past its time-out (its own, three times as long here, else fifteen minutes) is ended by
# CTest and fails; the whole run is ended at the limit.
(cd "$build" && timeout --kill-after=60 "$(left)" \
  ctest --output-on-failure --timeout 900 -j "$jobs" "$@") || status=$?
log="$build/Testing/Temporary/LastTest.log"
if [ -f "$log" ] && grep -E -q "runtime error:|ERROR: (Address|Leak)Sanitizer" "$log"; then
  grep -E -n "runtime error:|ERROR: (Address|Leak)Sanitizer|SUMMARY: " "$log" | head -50
  echo "Sanitizer reports in $log (above)."
  [ "$status" -ne 0 ] || status=1
fi
exit $status
