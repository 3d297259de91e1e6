#!/usr/bin/env bash
# Compares what two builds' receiver drivers decode from the recorded streams (the shared logs,
# the fuzz seeds, the logs' sentences with bytes changed, and a generated NovAtel stream), every
# field to the last bit.
#   testing/gnss/compare_decodings.sh BUILD_BEFORE BUILD_AFTER [OUTPUT_FOLDER]
# Exit 0 when every dump is the same; the differing dumps are named and kept in the folder. A
# fix without a date takes the date nearest now: one whose time of day is near the clock's may
# get another day between the two runs (a time 86,400 s apart).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
before=$1/testing/gnss/tw_gnss_decode_dump
after=$2/testing/gnss/tw_gnss_decode_dump
out=${3:-$(mktemp -d)}
mkdir -p "$out"
data=${TW_SHARED_DATA:-$root/../shared/data}
[ -d "$data" ] || data=/work/shared/data
logs=("$data"/gnss/nmea-and-receiver-logs/*.log)
seeds=("$root"/app/gnss/tests/data/fuzz/* "$root"/app/gnss/tests/data/fuzz-text/* "$root"/app/gnss/tests/data/fuzz-replay/*)
"$after" novatel-sample "$out/novatel-sample.bin"
"$root"/testing/gnss/tools/mutate_sentences.py "$data"/gnss/nmea-and-receiver-logs "$out/mutated.nmea"
status=0
for driver in nmea hemisphere thales novatel; do
  files=("${logs[@]}" "${seeds[@]}" "$out/mutated.nmea")
  [ "$driver" = novatel ] && files=("$out/novatel-sample.bin" "${seeds[@]}")
  "$before" "$driver" "${files[@]}" > "$out/$driver.before"
  "$after" "$driver" "${files[@]}" > "$out/$driver.after"
  if cmp -s "$out/$driver.before" "$out/$driver.after"; then
    echo "$driver: the same ($(grep -c '^[0-9]' "$out/$driver.after") messages)"
  else
    echo "$driver: differs (diff $out/$driver.before $out/$driver.after)"
    status=1
  fi
done
exit $status
