#!/bin/sh
# Runs the program under outside faults (testing/faults/FaultFlows.cpp) and prints the table:
# variant, runs, crashes, data lost, clear error. Needs root for the small tmpfs and a built
# tree: testing/faults/run_faults.sh [build folder] [largest write number]. TW_FAULT_JOBS runs
# side by side (3), TW_FAULT_OPS the operations killed at every write (store import save),
# TW_FAULT_PARTS the kinds of fault (kill damaged full).
set -u
build=${1:-build}
maxwrite=${2:-2000}
jobs=${TW_FAULT_JOBS:-3}
ops=${TW_FAULT_OPS:-store import save}
parts=${TW_FAULT_PARTS:-kill damaged full}
has() { case " $parts " in *" $1 "*) return 0 ;; esac; return 1; }
prog="$build/testing/acceptance/acceptance_faults"
out=$(mktemp)
export QT_QPA_PLATFORM=offscreen
run() { "$prog" --gtest_also_run_disabled_tests --gtest_filter="$1" 2>>"$out.log" | grep '^RESULT' >>"$out"; }

# Killed at every n-th write to the device folder while each operation runs, `jobs` at a time,
# until a run where the write never came.
has kill || ops=""
for op in $ops; do
  n=1
  while [ "$n" -le "$maxwrite" ]; do
    k=0
    while [ "$k" -lt "$jobs" ]; do
      (TW_FAULT_OP=$op TW_FAULT_WRITE=$((n + k)) "$prog" --gtest_also_run_disabled_tests \
         --gtest_filter='Faults.DISABLED_KillAtWrite' >"$out.$k" 2>"$out.$k.log") &
      k=$((k + 1))
    done
    wait
    k=0
    done_op=0
    while [ "$k" -lt "$jobs" ]; do
      grep '^RESULT' "$out.$k" >>"$out"
      cat "$out.$k.log" >>"$out.log"
      grep -q '^RESULT [^ ]* 0 ' "$out.$k" && done_op=1
      rm -f "$out.$k" "$out.$k.log"
      k=$((k + 1))
    done
    [ "$done_op" = 1 ] && break
    n=$((n + jobs))
  done
  last=$(grep "^RESULT kill-$op@[0-9]* 1 " "$out" | sed 's/^RESULT [^@]*@\([0-9]*\) .*/\1/' | sort -n | tail -1)
  echo "writes reached while $op: ${last:-0}"
done

# Every job and settings file truncated to half, emptied, a byte flipped.
has damaged && for f in Projects/Site1/Site1.dbf Projects/Site1/Site1.tix Projects/Site1/Site1.raw Projects/Site1/Site1_automap.csv \
         Projects/Site1/Site1_figures.dbf Projects/Site1/Site1_figures.tix Projects/Site1/Site1.ini Programs/Tarnwell.ini; do
  for m in half empty flip; do TW_FAULT_FILE=$f TW_FAULT_MODE=$m run 'Faults.DISABLED_DamagedFile'; done
done

# A 2 MB device file system, nearly full (the sessions' copies of the device folder elsewhere:
# taken before the command's own TMPDIR, which the shell would expand into the copies' place).
if has full && [ "$(id -u)" = 0 ]; then
  mnt=$(mktemp -d)
  copies=${TMPDIR:-/tmp}
  if mount -t tmpfs -o size=2m tmpfs "$mnt"; then
    for kb in 1 4 8; do TMPDIR=$mnt TW_FLOW_COPIES=$copies TW_FAULT_FREE_KB=$kb run 'Faults.DISABLED_DiskFull'; done
    umount "$mnt"
  fi
  rmdir "$mnt"
fi

# The table: one row a variant kind.
awk '{ split($2, v, /[@:]/); kind = v[1]; if ($3 == 0) next; runs[kind]++; crash[kind] += $4;
       lost[kind] += ($5 > 0); clear[kind] += $6 }
     END { printf "%-12s %5s %8s %10s %12s\n", "variant", "runs", "crashes", "data lost", "clear error";
           for (k in runs) printf "%-12s %5d %8d %10d %12d\n", k, runs[k], crash[k], lost[k], clear[k] }' "$out"
echo "details: $out (one line a run: variant reached crash lost clear_error), program output: $out.log"
