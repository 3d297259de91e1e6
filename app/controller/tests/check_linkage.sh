#!/bin/sh
# The two programs' linkage, as the dynamic loader sees it:
#   check_linkage.sh <VarnelLayoutQD7100> <VarnelLayoutWM6>
# Both builds carry the tools, surface and graphics libraries inside themselves and hold the
# functions of their start together; the hand-held build holds no controller Bluetooth code. Neither program starts with the libraries
# that later screens load by name when they first need them (coordinate systems, pictures,
# sound, Bluetooth, the secrets' cipher).
set -eu
qd="$1"
wm="$2"
fail=0
for program in "$qd" "$wm"; do
  if ! readelf -SW "$program" | grep -q " \.text\.start "; then
    echo "$program does not hold its start-up functions together (app/StartupOrder.ld)"
    fail=1
  fi
  for lib in libtwtools libtwsurface libtw_gk; do
    if readelf -d "$program" | grep NEEDED | grep -q "\[$lib\."; then
      echo "$program needs $lib"
      fail=1
    fi
  done
done
if nm -C "$wm" | grep -q CControllerBluetooth; then
  echo "$wm holds the controller's Bluetooth flow"
  fail=1
fi
if ! nm -C "$qd" | grep -q CControllerBluetooth; then
  echo "$qd holds no controller Bluetooth flow"
  fail=1
fi
for program in "$qd" "$wm"; do
  for lib in libproj libsqlite3 libtiff libjpeg libasound libbluetooth libcrypto; do
    if ldd "$program" | grep -q "^[[:space:]]*$lib\."; then
      echo "$program is linked with $lib, which is loaded by name when first needed"
      fail=1
    fi
  done
done
exit $fail
