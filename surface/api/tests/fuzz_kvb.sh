#!/bin/sh
# Builds the surface file reader's harness with libFuzzer, AddressSanitizer and UBSan (clang),
# through the project's own build so that it links what the library links, and runs it.
#   surface/api/tests/fuzz_kvb.sh [seconds]
# Every normal build replays the same harness over its seeds as the test kvb_reader_fuzz_replay.
set -e
root=$(cd "$(dirname "$0")/../../.." && pwd)
out=${TMPDIR:-/tmp}/kvb_fuzz
mkdir -p "$out/corpus"
cmake -S "$root" -B "$out/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTW_FUZZ=ON -DTW_BUILD_BENCH=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$out/build" --target kvb_reader_fuzz -j "${JOBS:-4}"
"$out/build/surface/api/kvb_reader_fuzz" -max_total_time="${1:-60}" -max_len=4096 "$out/corpus" \
  "$root/surface/api/tests/data"
