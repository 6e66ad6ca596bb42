#!/usr/bin/env bash
# Makes docs/screenshot-2x.png: the real program at screen scale 2 (QT_SCALE_FACTOR=2) on a
# private Xvfb with the openbox window manager, with the sample graph, during the second
# step of a Dijkstra walk-through from vertex 1: the graph, its arcs, tips and labels drawn
# at device pixels, and the step box beside the graph.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
configure_and_build build
out=$(realpath -m "${1:-docs/screenshot-2x.png}")
program=$(realpath build/app/corvalen)

fail() { echo "SCREENSHOT FAILED: $*" >&2; exit 1; }
. tests/support/session.sh
session_begin corvalen-shot2x
scale=2

# A screen wide enough for the window at twice its size.
start_xvfb 2400x1500
unset WAYLAND_DISPLAY WAYLAND_SOCKET QT_QPA_PLATFORM XDG_SESSION_TYPE
openbox --sm-disable >"$scratch/openbox.log" 2>&1 &
session_track $!
wm_running() { timeout 5 xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_for 10 "openbox did not take the display" wm_running

mkdir "$scratch/work"
cp examples/Corvalen.in "$scratch/work/Corvalen.in"
(cd "$scratch/work" && exec env QT_SCALE_FACTOR=$scale "$program") >"$scratch/app.log" 2>&1 &
app_pid=$!
main=""
main_found() { main=$(visible_named Corvalen | head -1); [ -n "$main" ]; }
wait_for 20 "the main window did not appear" main_found
settled() { geometry "$main"; [ "$gw" -eq $((994 * scale)) ]; }
wait_for 10 "the main window did not get twice its size" settled
main_x=$gx main_y=$gy main_w=$gw main_h=$gh

# Client pixels of the program, times the scale on the screen.
click() { xdotool mousemove $((main_x + $1 * scale)) $((main_y + $2 * scale)) click 1; }
click 922 525                          # the start vertex field
xdotool key ctrl+a
xdotool type --delay 20 1
click 886 422                          # Dijkstra
box=""
step_box() {   # the visible step box other than $1
  local id
  box=""
  for id in $(visible_named "Drumuri de cost minim"); do [ "$id" != "${1:-}" ] && box=$id; done
  [ -n "$box" ]
}
wait_for 10 "no step box appeared" step_box
first=$box
xdotool key Return
wait_for 10 "no second step box appeared" step_box "$first"
sleep 0.5
geometry "$box"
right=$((gx + gw > main_x + main_w ? gx + gw : main_x + main_w))
bottom=$((gy + gh > main_y + main_h ? gy + gh : main_y + main_h))
import -window root -crop "$((right - main_x))x$((bottom - main_y))+$main_x+$main_y" +repage "$out" ||
  fail "the screenshot could not be taken"
echo "screenshot: $out"
