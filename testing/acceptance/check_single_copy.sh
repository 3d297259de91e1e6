#!/bin/sh
# Code a program takes from a shared library must not be linked into the program as well:
#   check_single_copy.sh <shared library> <program>...
# Lists the strong definitions (functions, data, read-only data) a program holds that the
# library also defines; two copies of such code mean two copies of its static data (class
# registrations, tables), and ASan's one-definition check reports them.
set -eu
lib="$1"
shift
strong() { nm "$@" --defined-only 2>/dev/null | awk '$2 ~ /^[TDBR]$/ {print $3}' | sort -u; }
libsyms=$(mktemp)
trap 'rm -f "$libsyms"' EXIT
strong -D "$lib" >"$libsyms"
fail=0
for program in "$@"; do
  both=$(strong "$program" | comm -12 - "$libsyms")
  if [ -n "$both" ]; then
    echo "$program also holds $(echo "$both" | wc -l) definitions of $(basename "$lib"), e.g.:"
    echo "$both" | head -5 | c++filt | sed 's/^/  /'
    fail=1
  fi
done
exit $fail
