#!/usr/bin/env bash
# Every help page a screen names is shipped with the program (resources/sample/Help, names as
# written: the device's file system tells case), and every screen names one: each dialog's
# set-up names its page, except the screens that take theirs from their caller or show none.
#   help_pages.sh <source root>
set -euo pipefail
root=${1:?source root}
help="$root/resources/sample/Help"
status=0
mapfile -t sources < <(find "$root/app" -name '*.cpp' -not -path '*/tests/*' -not -path '*/demo/*' | sort)
while read -r page; do
  if [ ! -f "$help/$page" ]; then
    echo "help_pages: $page is named but not shipped: $(grep -l "\"$page\"" "${sources[@]}" | sed "s|$root/||" | tr '\n' ' ')"
    status=1
  fi
done < <(grep -ohE 'L"[A-Za-z0-9_().-]+\.htm"' "${sources[@]}" | sed 's/^L"//; s/"$//' | sort -u)
# Message, wait and help screens show no page; menus and the element and measure bases are
# given theirs by the screens built on them.
without='shell/Prompt.cpp shell/WaitDlg.cpp shell/HelpViewer.cpp shell/MenuDlg.cpp roads/ElementEditor.cpp measure/MeasureDialog.cpp'
for f in $(grep -l '::OnInitDialog()' "${sources[@]}"); do
  rel=${f#"$root/app/"}
  case " $without " in *" $rel "*) continue ;; esac
  if ! grep -qE 'SetHelpPage|\.htm"' "$f"; then
    echo "help_pages: app/$rel sets up a screen that names no help page"
    status=1
  fi
done
exit $status
