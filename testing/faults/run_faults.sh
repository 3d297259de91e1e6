#!/bin/sh
# Runs the program under outside faults (testing/faults/FaultFlows.cpp) and prints the table:
# variant, runs, crashes, data lost, clear error. Needs strace, root for the small tmpfs, and a
# built tree: testing/faults/run_faults.sh [build folder] [largest write number].
set -u
build=${1:-build}
maxwrite=${2:-400}
step=${TW_FAULT_STEP:-1}
prog="$build/testing/acceptance/acceptance_faults"
out=$(mktemp)
export QT_QPA_PLATFORM=offscreen
run() { "$prog" --gtest_also_run_disabled_tests --gtest_filter="$1" 2>>"$out.log" | grep '^RESULT' >>"$out"; }

# Killed at every n-th write of storing and saving, until a run where the write never came.
n=1
while [ "$n" -le "$maxwrite" ]; do
  TW_FAULT_WRITE=$n run 'Faults.DISABLED_KillAtWrite'
  tail -1 "$out" | grep -q '^RESULT [^ ]* 0 ' && break
  n=$((n + step))
done

# Every job and settings file truncated to half, emptied, a byte flipped.
for f in Projects/Site1/Site1.dbf Projects/Site1/Site1.tix Projects/Site1/Site1.raw Projects/Site1/Site1_automap.csv \
         Projects/Site1/Site1_figures.dbf Projects/Site1/Site1_figures.tix Projects/Site1/Site1.ini Programs/Tarnwell.ini; do
  for m in half empty flip; do TW_FAULT_FILE=$f TW_FAULT_MODE=$m run 'Faults.DISABLED_DamagedFile'; done
done

# A 2 MB device file system, nearly full.
if [ "$(id -u)" = 0 ]; then
  mnt=$(mktemp -d)
  if mount -t tmpfs -o size=2m tmpfs "$mnt"; then
    for kb in 1 4 8; do TMPDIR=$mnt TW_FAULT_FREE_KB=$kb run 'Faults.DISABLED_DiskFull'; done
    umount "$mnt"
  fi
  rmdir "$mnt"
fi

# The table: one row a variant kind.
awk '{ split($2, v, /[@:]/); kind = v[1]; if ($3 == 0) next; runs[kind]++; crash[kind] += $4;
       lost[kind] += ($5 > 0); clear[kind] += $6 }
     END { printf "%-8s %5s %8s %10s %12s\n", "variant", "runs", "crashes", "data lost", "clear error";
           for (k in runs) printf "%-8s %5d %8d %10d %12d\n", k, runs[k], crash[k], lost[k], clear[k] }' "$out"
echo "details: $out (one line a run: variant reached crash lost clear_error), program output: $out.log"
