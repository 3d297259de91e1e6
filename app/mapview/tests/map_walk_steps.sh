# Steps of the map screen walks, sourced inside the virtual display (TW_WALK_STEPS names this
# file; map_screens_lib.sh sets it). Needs $out for the pictures.
# shot NAME: a screenshot of the whole display once the last step has painted.
shot() { sleep 1.5; import -window root "$out/$1.png"; }
# click X Y in the focused window; a negative coordinate counts from its right or bottom edge
# (a window manager takes its title bar off the height).
click() {
  local w x=$1 y=$2 WIDTH HEIGHT
  w=$(xdotool getwindowfocus)
  eval "$(xdotool getwindowgeometry --shell "$w" | grep -E "^(WIDTH|HEIGHT)=")"
  [ "${x#-}" = "$x" ] || x=$((WIDTH + x))
  [ "${y#-}" = "$y" ] || y=$((HEIGHT + y))
  xdotool mousemove --window "$w" "$x" "$y" click 1
}
# drag X0 Y0 X1 Y1: the pen pressed at the first point, moved in ten steps to the second and
# lifted, in the focused window.
drag() {
  local w i
  w=$(xdotool getwindowfocus)
  xdotool mousemove --window "$w" "$1" "$2" mousedown 1
  for ((i = 1; i <= 10; ++i)); do
    xdotool mousemove --window "$w" $(($1 + ($3 - $1) * i / 10)) $(($2 + ($4 - $2) * i / 10))
    sleep 0.05
  done
  xdotool mouseup 1
}
# typed TEXT: keys typed into the focused field.
typed() { xdotool type --delay 80 "$1"; }
# open_demo: starts the program ($program; its process id in pid) and opens the sample job
# "Demo" from the start tip.
open_demo() {
  "$program" &
  pid=$!
  sleep 3
  click 100 -17 # close the tip (OK)
  sleep 1.5
  click 240 313 # Open or new job
  sleep 1.5
  click 100 77 # the Demo row
  sleep 1
  click 400 -17 # Open
}
