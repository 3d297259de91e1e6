#!/usr/bin/env bash
# Runs every benchmark program once in the short mode (TW_BENCH_SHORT=1, bench/BenchShort.h):
# few iterations and small sizes, to show that each still runs. A program that aborts, crashes,
# ends with a non-zero status or outlasts its limit fails the run; no figure is judged.
#   bench/run_short.sh [build dir]
# The programs are those listed in <build dir>/bench/programs.txt (made by bench/CMakeLists.txt);
# each one's output goes to <build dir>/bench-short/<program>.log and the times to summary.txt
# there. TW_BENCH_SHORT_LIMIT: the seconds a program may take (300). TW_BENCH_SHORT_QUIET=1
# prints nothing but failures.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-${TW_BUILD_DIR:-$root/build}}" && pwd)
list="$build/bench/programs.txt"
if [ ! -f "$list" ]; then
  echo "bench/run_short.sh: no $list (configure with TW_BUILD_BENCH=ON)" >&2
  exit 1
fi
logs="$build/bench-short"
rm -rf "$logs"
mkdir -p "$logs"
export TW_BENCH_SHORT=1 QT_QPA_PLATFORM=offscreen
# Instrument ports here are pseudo-terminals, which settle sooner than a real line (as in the
# tests, testing/TestMain.cpp).
export TW_PORT_SETTLE_MS=${TW_PORT_SETTLE_MS:-250}
limit=${TW_BENCH_SHORT_LIMIT:-300}
quiet=${TW_BENCH_SHORT_QUIET:-0}
now() { date +%s.%N; }
took() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", b - a }'; }
ran=0
failed=()
start=$(now)
while read -r program; do
  [ -n "$program" ] || continue
  name=$(basename "$program")
  if [ ! -x "$program" ]; then
    echo "$name: not built ($program)" | tee -a "$logs/summary.txt" >&2
    failed+=("$name")
    continue
  fi
  mkdir -p "$logs/$name.run"
  t0=$(now)
  (cd "$logs/$name.run" && exec timeout -k 10 "$limit" "$program") </dev/null >"$logs/$name.log" 2>&1
  rc=$?
  line=$(printf "%-30s %7s s  exit %d" "$name" "$(took "$t0" "$(now)")" "$rc")
  echo "$line" >>"$logs/summary.txt"
  ran=$((ran + 1))
  if [ "$rc" -ne 0 ]; then
    failed+=("$name")
    [ "$rc" -eq 124 ] && echo "$name did not end within $limit s" >>"$logs/$name.log"
    echo "$line (the end of its output, all of it in $logs/$name.log):" >&2
    tail -n 30 "$logs/$name.log" | sed 's/^/  /' >&2
  elif [ "$quiet" != 1 ]; then
    echo "$line"
  fi
  rm -rf "$logs/$name.run"
done <"$list"
total="benchmarks in the short mode: $ran run in $(took "$start" "$(now)") s, ${#failed[@]} failing"
echo "$total" >>"$logs/summary.txt"
if [ ${#failed[@]} -gt 0 ]; then
  echo "$total: ${failed[*]}" >&2
  exit 1
fi
[ "$quiet" = 1 ] || echo "$total"
exit 0
