#!/usr/bin/env bash
# One fuzzing harness under libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer
# (clang): builds it in <worktree>/build-fuzz and runs it on its seed corpus for the given time.
#   testing/fuzz/run.sh <harness> [seconds (600)] [libFuzzer options, e.g. -max_len=8192]
# New inputs are kept in build-fuzz/fuzz/<harness>/corpus. A crash, a leak, a time-out or
# undefined behaviour stops the run with a failure and leaves its input beside that folder
# (crash-..., leak-..., timeout-...); put it into the harness's seed corpus with a note once it
# is mended, so that the replay test keeps it. TW_FUZZ_JOBS sets the build's jobs (4).
set -euo pipefail
[ $# -ge 1 ] || {
  echo "usage: $0 <harness> [seconds] [libFuzzer options]" >&2
  exit 2
}
top="$(cd "$(dirname "$0")/../.." && pwd)"
build="$top/build-fuzz"
name="$1"
seconds="${2:-600}"
shift $(($# >= 2 ? 2 : 1))
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$top}"
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTW_FUZZ=ON -DTW_BUILD_BENCH=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" --target "$name" -j "${TW_FUZZ_JOBS:-4}"
run="$build/fuzz/$name.run"
[ -f "$run" ] || {
  echo "no fuzzing harness named $name" >&2
  exit 2
}
mapfile -t lines <"$run"
program="${lines[0]}"
out="$build/fuzz/$name"
mkdir -p "$out/corpus"
# libFuzzer reads folders: seeds named as files are copied into one of their own.
seeds=()
rm -rf "$out/seed-files"
for s in "${lines[@]:1}"; do
  if [ -d "$s" ]; then
    seeds+=("$s")
  elif [ -f "$s" ]; then
    mkdir -p "$out/seed-files"
    cp "$s" "$out/seed-files/"
  fi
done
[ -d "$out/seed-files" ] && seeds+=("$out/seed-files")
# The build already makes undefined behaviour fatal; the options say so again for a program
# built otherwise, and keep the stacks in the report.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
# The libraries' own leaks the sanitizer run knows of (the toolkit's font caches).
export LSAN_OPTIONS="suppressions=$top/testing/sanitize/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
cd "$out"
exec "$program" -max_total_time="$seconds" -artifact_prefix="$out/" -print_final_stats=1 "$@" "$out/corpus" "${seeds[@]}"
