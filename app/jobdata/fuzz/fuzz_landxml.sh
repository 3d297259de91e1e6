#!/bin/sh
# Builds the LandXML import's harness with libFuzzer, AddressSanitizer and UBSan (clang),
# through the project's own build, and runs it on the seeds here and the public samples.
#   app/jobdata/fuzz/fuzz_landxml.sh [seconds]
# Every normal build replays the same harness over its seeds as the test landxml_import_fuzz_replay.
set -e
root=$(cd "$(dirname "$0")/../../.." && pwd)
out=${TMPDIR:-/tmp}/landxml_fuzz
mkdir -p "$out/corpus"
cmake -S "$root" -B "$out/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTW_FUZZ=ON -DTW_BUILD_BENCH=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$out/build" --target landxml_import_fuzz -j "${JOBS:-4}"
"$out/build/app/jobdata/landxml_import_fuzz" -max_total_time="${1:-60}" -max_len=16384 \
  -dict="$root/app/jobdata/fuzz/landxml.dict" "$out/corpus" "$root/app/jobdata/fuzz/corpus"
