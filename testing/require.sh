# What a test script needs from the machine, as testing/Require.h says it for the test programs;
# sourced, not run. Where it is missing the script's check is left out on a developer's machine,
# and the script fails in CI (CI=true), naming what is missing.
#   tw_need WHAT COMMAND...   true when COMMAND succeeds (its output hidden); otherwise names
#                             WHAT as missing and answers false, or in CI ends the script (1)
#   tw_have PROGRAM PACKAGE   tw_need for a program on PATH and the Debian package that has it
tw_need() {
  local what=$1
  shift
  "$@" >/dev/null 2>&1 && return 0
  case "${CI:-}" in
    true | TRUE | True | 1 | yes)
      echo "FAILED: $what is missing: in CI (CI=true) a test fails where it needs what the machine lacks" \
        "(scripts/packages.txt lists the packages the tests need)" >&2
      exit 1
      ;;
  esac
  echo "$what is missing: its check is left out" >&2
  return 1
}

tw_have() { tw_need "$1 (Debian package $2)" command -v "$1"; }
