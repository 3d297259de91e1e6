#!/bin/sh
# Builds and runs the raw file reader under libFuzzer with AddressSanitizer and UBSan.
#   app/rawdata/tests/fuzz_raw.sh [seconds]
set -e
root=$(cd "$(dirname "$0")/../../.." && pwd)
out=${TMPDIR:-/tmp}/raw_fuzz
mkdir -p "$out/corpus" "$out/seeds"
cp "$root"/../shared/data/rawfile/*.rw5 "$out/seeds/" 2>/dev/null || true
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -I"$root" \
  "$root"/app/rawdata/tests/RawReaderFuzz.cpp "$root"/app/rawdata/*.cpp \
  "$root"/tools/base/RawLineCipher.cpp "$root"/tools/base/BlowFish.cpp "$root"/tools/base/IniSettings.cpp "$root"/tools/base/FileUtils.cpp "$root"/tools/base/TextUtils.cpp "$root"/tools/calc/*.cpp \
  "$root"/platform/system/*.cpp "$root"/platform/framework/values/*.cpp \
  -o "$out/raw_reader_fuzz" -lpthread
"$out/raw_reader_fuzz" -max_total_time="${1:-60}" -max_len=8192 "$out/corpus" "$out/seeds"
