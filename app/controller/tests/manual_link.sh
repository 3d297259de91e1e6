#!/usr/bin/env bash
# The controller link on a real machine, by hand: needs a Bluetooth adapter, bluetoothd and an
# instrument or receiver in range. It searches, then (with an address) pairs answering the PIN
# through the program's own agent, opens the link onto COM8: (/dev/rfcommN), sends a line,
# shows the bytes that come back and closes. It cannot run on the build machines (their kernel
# has no Bluetooth).
#   app/controller/tests/manual_link.sh <build dir> [0xADDRESS] [PIN] [text to send]
# Without an address it only searches. A temporary device root keeps the registry's virtual
# ports (COM8: and COM9:) away from the user's own.
set -euo pipefail
build="${1:?build dir}"
tool="$build/app/controller/linktool"
[ -x "$tool" ] || { echo "missing $tool (build with tests)" >&2; exit 1; }
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
export TW_DEVICE_ROOT="$root"
echo "== search (about 6 s)"
"$tool" search 5
if [ -n "${2:-}" ]; then
  echo "== pair and open $2, send, read back, close"
  "$tool" open "$2" "${3:-}" "${4:-}"
fi
