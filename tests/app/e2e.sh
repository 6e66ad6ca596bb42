#!/usr/bin/env bash
# End to end, as a user: the built program runs as its own process on a private Xvfb
# display, in a scratch working directory with a startup file, and is driven only by real
# input events (xdotool). Checks the saved graph line by line and the step boxes' place,
# and takes a screenshot during a Dijkstra step.
#   e2e.sh PROGRAM STARTUP_FILE [SCREENSHOT_PNG]
set -euo pipefail

# A bare command name, such as a menu entry's Exec line, is looked up on PATH as a launcher does.
program=$(realpath "$(command -v "$1")")
startup=$(realpath "$2")
screenshot=${3:-}
[ -n "$screenshot" ] && screenshot=$(realpath -m "$screenshot")
here=$(cd "$(dirname "$0")" && pwd)

fail() {
  echo "E2E FAILED: $*" >&2
  # What the program and the X server said up to the failure, read now rather than when the
  # wait began.
  local log
  for log in "${scratch:-}/app.log" "${scratch:-}/xvfb.log"; do
    [ -s "$log" ] && { echo "--- ${log##*/}:" >&2; tail -20 "$log" >&2; }
  done
  exit 1
}

# Installs the X tools when missing (the project's package helper, with sudo when not root).
. "$here/../../scripts/deps.sh"
mapfile -t need < <(packages_for_missing_commands Xvfb:xvfb xdotool:xdotool xwininfo:x11-utils import:imagemagick)
[ ${#need[@]} -eq 0 ] || ensure_packages "${need[@]}"

. "$here/../support/session.sh"
session_begin corvalen-e2e
start_xvfb

# --- the program, in its own working directory -------------------------------------------
mkdir "$scratch/work"
cp "$startup" "$scratch/work/Corvalen.in"
(cd "$scratch/work" && unset QT_QPA_PLATFORM && exec "$program") >"$scratch/app.log" 2>&1 &
app_pid=$!

main_found() {
  main=$(visible_named Corvalen | head -1)
  [ -n "$main" ]
}
wait_for 15 "the main window \"Corvalen\" did not appear" main_found

# Off the screen's corner, so that a box placed from the screen's origin instead of the
# main window's would be caught. There is no window manager: this is what one would do.
xdotool windowmove --sync "$main" 60 40
moved() { geometry "$main"; [ "$gx" -eq 60 ] && [ "$gy" -eq 40 ]; }
wait_for 5 "the main window could not be moved to 60,40" moved
main_x=$gx main_y=$gy main_w=$gw main_h=$gh
echo "main window $main at $main_x,$main_y size ${main_w}x$main_h"

# Every action is a real pointer or key event at client coordinates of the main window;
# the X server delivers them in order. Two presses in a row at one place would make a
# double click, which runs no command, so a second press on a vertex is put a few pixels aside.
click() {   # click X Y [BUTTON]
  xdotool mousemove $((main_x + $1)) $((main_y + $2)) click "${3:-1}"
}
type_into() {   # type_into X Y TEXT: click the field, select all of it, type over it
  click "$1" "$2"
  xdotool key ctrl+a
  xdotool type --delay 20 "$3"
}

# Centres of the controls (client pixels of the main window).
RADIO_X=840   # the radios start at x 810 inside the group at 806
radio_y() { echo $((15 + 20 * ($1 - 100) + 10)); }   # radio 101 lies at y 35..55, and so on
COST_FIELD="922 490"
START_FIELD="922 525"
FILE_FIELD="882 580"
DIJKSTRA="886 422"
ROY_FLOYD="886 457"
SAVE="955 580"

# A message box: the next visible window titled $1 that is not $2 (the previous box).
box=""
found=""
next_box() {   # next_box CAPTION PREVIOUS_ID: sets found
  found=""
  local id
  for id in $(visible_named "$1"); do
    [ "$id" != "${2:-}" ] && [ "$id" != "$main" ] && found=$id
  done
  [ -n "$found" ]
}
wait_box() {   # wait_box CAPTION [PREVIOUS_ID]: sets box
  wait_for 10 "no message box \"$1\" appeared" next_box "$1" "${2:-}"
  box=$found
  # The box takes the keyboard when it is activated; wait for that.
  wait_for 5 "the box \"$1\" did not take the keyboard" box_focused
}
box_focused() {
  local focused
  focused=$(xdotool getwindowfocus 2>/dev/null) || return 1
  [ "$focused" = "$box" ]
}
gone() { ! xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable'; }
answer() {   # answer KEY: Return answers OK, Escape Cancel; waits until the box is gone
  local closing=$box
  xdotool key "$1"
  wait_for 10 "the box $closing did not close on $1" gone "$closing"
}
expect_step_place() {   # the step box's top-left corner is the main window's + (780, 240)
  geometry "$box"
  [ "$gx" -eq $((main_x + 780)) ] && [ "$gy" -eq $((main_y + 240)) ] ||
    fail "step box $1 at $gx,$gy, expected $((main_x + 780)),$((main_y + 240))"
}
expect_default_place() {
  geometry "$box"
  [ "$gx" -ne $((main_x + 780)) ] || [ "$gy" -ne $((main_y + 240)) ] ||
    fail "$1 was moved beside the graph like a step box"
}

# --- editing ---------------------------------------------------------------------------
# The cost field is editable in the start mode only: type the cost first.
type_into $COST_FIELD 7

click $RADIO_X "$(radio_y 101)"        # "Adauga vârf"
click 650 300                          # vertex 8
click 650 450                          # vertex 9

click $RADIO_X "$(radio_y 105)"        # "Adauga arc", cost 7
click 650 300
click 650 450                          # arc 8 -> 9
click 660 456
click 570 300                          # arc 9 -> 1

click $RADIO_X "$(radio_y 104)"        # "Deplasare vârf"
click 650 450
click 700 400                          # vertex 9 moves; its arcs follow

click $RADIO_X "$(radio_y 102)"        # "Elimina vârf"
click 650 300                          # vertex 8 goes, with arc 8 -> 9

click $RADIO_X "$(radio_y 107)"        # "Anulare actiune": the processing controls again
type_into $START_FIELD 1

# --- Dijkstra from 1: OK, OK, then Cancel; the report follows at the default place -------
click $DIJKSTRA
wait_box "Drumuri de cost minim"
expect_step_place 1
answer Return
wait_box "Drumuri de cost minim" "$box"
expect_step_place 2
if [ -n "$screenshot" ]; then
  # The main window with the step box over its panel.
  geometry "$box"
  right=$((gx + gw > main_x + main_w ? gx + gw : main_x + main_w))
  bottom=$((gy + gh > main_y + main_h ? gy + gh : main_y + main_h))
  import -window root -crop "$((right - main_x))x$((bottom - main_y))+$main_x+$main_y" +repage "$screenshot" ||
    fail "the screenshot could not be taken"
  echo "screenshot: $screenshot"
fi
answer Return
wait_box "Drumuri de cost minim" "$box"
expect_step_place 3
answer Escape                          # no more step boxes in this run
wait_box "Drumuri de cost minim" "$box"
expect_default_place "the Dijkstra report"
answer Return

# --- Roy-Floyd, cancelled at its first step --------------------------------------------
click $ROY_FLOYD
wait_box "Drumuri de cost minim"
expect_step_place "Roy-Floyd 1"
last=$box
answer Escape

# --- save under the new name ----------------------------------------------------------
# Cancel ended the run: had another step box come, it would hold the input and the
# save confirmation could not appear.
type_into $FILE_FIELD graf1.txt
click $SAVE
wait_box "Salvare graf"
! next_box "Drumuri de cost minim" "$last" || fail "Roy-Floyd showed another step after Cancel"
expect_default_place "the save confirmation"
answer Return

expected="$scratch/expected.txt"
cat >"$expected" <<'EOF'
9
11
1 2 4
1 3 9
1 7 2
2 3 3
2 4 6
3 2 2
3 4 1
5 4 5
6 5 4
7 6 3
9 1 7
1 570 300
2 468 88
3 239 36
4 56 182
5 56 417
6 239 563
7 468 511
9 700 400
EOF
saved="$scratch/work/graf1.txt"
[ -f "$saved" ] || fail "no file graf1.txt was saved in the working directory"
line=0
while IFS= read -r want <&3; do
  IFS= read -r got <&4 || got="<end of file>"
  line=$((line + 1))
  [ "$want" = "$got" ] || fail "graf1.txt line $line is \"$got\", expected \"$want\""
done 3<"$expected" 4<"$saved"
[ "$(wc -l <"$saved")" -eq "$(wc -l <"$expected")" ] ||
  fail "graf1.txt has $(wc -l <"$saved") lines, expected $(wc -l <"$expected")"

kill -0 "$app_pid" 2>/dev/null || fail "the program ended on its own"
echo "E2E PASSED"
