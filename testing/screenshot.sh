#!/usr/bin/env bash
# Runs a demo program in a virtual X display and saves a screenshot of the whole screen
# (xvfb-run, ImageMagick's import, xdotool). The demo is expected to end by itself.
#   testing/screenshot.sh <program> <output.png> <screen WxH> [program arguments...]
# With TW_WM set (e.g. TW_WM=openbox) that window manager runs on the display first.
set -euo pipefail
program="${1:?program}"
out="${2:?output png}"
screen="${3:?screen size WxH}"
shift 3
[ -x "$program" ] || { echo "missing $program" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# shellcheck source=testing/xvfb_display.sh
source "$(dirname "$0")/xvfb_display.sh"
in_display "$screen" "${TW_WM:-}" -c '
  program=$1 tmp=$2; shift 2
  QT_QPA_PLATFORM=xcb "$program" "$@" &
  pid=$!
  # The picture is taken once the program has a window on the screen (a demo may first connect
  # to a simulated instrument, which takes a while) and that window had time for its first
  # paint, which under a bare X server takes a moment; never before 4 s from the start.
  start=$SECONDS
  for _ in $(seq 1 600); do
    xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1 && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  sleep 2
  left=$((4 - (SECONDS - start)))
  [ "$left" -le 0 ] || sleep "$left"
  import -window root "$tmp/screen.png"
  wait $pid || true
' _ "$program" "$tmp" "$@"
cp "$tmp/screen.png" "$out"
echo "$out"
