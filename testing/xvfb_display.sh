# shellcheck shell=bash
# The screen walks' virtual display, in one place; sourced, not run.
#
# in_display SIZE WM ARGS...: runs "bash ARGS..." in a fresh virtual X display of SIZE (WxH,
# 24-bit colour) and returns its exit code. WM names a window manager (e.g. openbox) started on
# the display first, given a second to come up and ended afterwards; "" or "plain" runs on the
# bare X server. ARGS is a script and its arguments, or -c 'commands' _ arguments.
# Needs xvfb-run.
in_display() {
  local size=$1 wm=$2
  shift 2
  TW_DISPLAY_WM=$wm xvfb-run -a -s "-screen 0 ${size}x24" bash -c '
    wm=""
    if [ -n "$TW_DISPLAY_WM" ] && [ "$TW_DISPLAY_WM" != plain ]; then
      "$TW_DISPLAY_WM" >/dev/null 2>&1 &
      wm=$!
      sleep 1
    fi
    unset TW_DISPLAY_WM
    code=0
    bash "$@" || code=$?
    [ -z "$wm" ] || kill "$wm" 2>/dev/null || true
    exit "$code"
  ' _ "$@"
}
