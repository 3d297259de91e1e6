#!/usr/bin/env bash
# Starts a launcher from bin/ in a virtual X display, portrait and landscape, and saves the
# splash and then the main program's first screen (xvfb-run, ImageMagick's import). The
# device root and the user's entry folders are temporary; the program started ends when the
# display closes.
#   launcher/tests/splash_screens.sh <bin folder> <output folder> [launcher, default splashce]
set -euo pipefail
bin="${1:?bin folder}"
out="${2:?output folder}"
launcher="${3:-splashce}"
[ -x "$bin/$launcher" ] || { echo "missing $bin/$launcher" >&2; exit 1; }
mkdir -p "$out"
for screen in 240x320 320x240; do
  tmp=$(mktemp -d)
  xvfb-run -a -s "-screen 0 ${screen}x24" env TW_DEVICE_ROOT="$tmp/root" XDG_DATA_HOME="$tmp/data" \
    XDG_DESKTOP_DIR="$tmp/Desktop" QT_QPA_PLATFORM=xcb bash -c '
    "$1" &
    sleep 0.45  # the splash, before the start 500 ms in
    import -window root "$2/'"$launcher"'-splash-'"$screen"'.png"
    sleep 8
    import -window root "$2/'"$launcher"'-program-'"$screen"'.png"
    wait || true  # the started program ends with the display
  ' _ "$bin/$launcher" "$out"
  rm -rf "$tmp"
done
ls "$out"
