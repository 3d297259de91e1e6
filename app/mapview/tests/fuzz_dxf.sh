#!/bin/sh
# Builds the DXF reader's harness with libFuzzer, AddressSanitizer and UBSan (clang), through
# the project's own build, and runs it over the shared DXF files and the fixtures as seeds.
#   app/mapview/tests/fuzz_dxf.sh [seconds]
# Every normal build replays the harness over the same seeds and the cases found so far
# (tests/fuzz) as the test dxf_reader_fuzz_replay.
set -e
root=$(cd "$(dirname "$0")/../../.." && pwd)
out=${TMPDIR:-/tmp}/dxf_fuzz
mkdir -p "$out/corpus" "$out/found"
cmake -S "$root" -B "$out/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTW_FUZZ=ON -DTW_BUILD_BENCH=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$out/build" --target dxf_reader_fuzz -j "${JOBS:-4}"
cd "$out/found"
# (the surface libraries define one global twice, an ODR report that is not the reader's)
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_odr_violation=0} "$out/build/app/mapview/dxf_reader_fuzz" -max_total_time="${1:-60}" -max_len=65536 -rss_limit_mb=4096 \
  -artifact_prefix="$out/found/" "$out/corpus" "$root/../shared/data/dxf" "$root/app/mapview/tests/data" \
  "$root/app/mapview/tests/fuzz"
