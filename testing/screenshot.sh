#!/usr/bin/env bash
# Runs a demo program in a virtual X display and saves a screenshot of the whole screen
# (xvfb-run, ImageMagick's import). The demo is expected to end by itself.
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
  sleep 4  # the first paint of a window under a bare X server takes a moment
  import -window root "$tmp/screen.png"
  wait $pid || true
' _ "$program" "$tmp" "$@"
cp "$tmp/screen.png" "$out"
echo "$out"
