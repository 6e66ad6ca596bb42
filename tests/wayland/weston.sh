#!/usr/bin/env bash
# The built program under a real Wayland compositor: weston with its headless backend, in
# a private runtime directory and session bus.
#  1. Wayland only (no DISPLAY): the program runs natively, paints its graph, and a
#     Roy-Floyd step box appears where the compositor puts it (read and driven through the
#     accessibility bus; a native client gets no synthetic input) and closes on Cancel.
#  2. An X server beside it (DISPLAY set to a private Xvfb, XDG_SESSION_TYPE=wayland): the
#     program goes through X11, and the step box lands beside the graph as on X11.
#  3. The user's QT_QPA_PLATFORM=wayland wins over that X server.
#  4. A DISPLAY with no X server behind it: Wayland is the fallback.
# Exits 77 (skipped) only when weston cannot run on this machine.
#   weston.sh PROGRAM STARTUP_FILE [SCREENSHOT_DIR]
set -euo pipefail

program=$(realpath "$1")
startup=$(realpath "$2")
shots=${3:-}
[ -n "$shots" ] && mkdir -p "$shots" && shots=$(realpath "$shots")
here=$(cd "$(dirname "$0")" && pwd)
SKIP=77

fail() {
  echo "WAYLAND FAILED: $*" >&2
  [ -s "${scratch:-}/app.log" ] && sed 's/^/  program: /' "$scratch/app.log" | tail -5 >&2
  exit 1
}

. "$here/../../scripts/deps.sh"
mapfile -t need < <(packages_for_missing_commands weston:weston weston-screenshooter:weston Xvfb:xvfb \
                      xdotool:xdotool xwininfo:x11-utils import:imagemagick compare:imagemagick \
                      dbus-daemon:dbus-daemon)
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || need+=(python3-pyatspi at-spi2-core)
qt_plugins=$(dirname "$(find /usr/lib -path '*qt6/plugins/platforms/libqxcb.so' -print -quit 2>/dev/null)")
[ -f "$qt_plugins/libqwayland-generic.so" ] || need+=(qt6-wayland)
[ ${#need[@]} -eq 0 ] || ensure_packages "${need[@]}"

. "$here/../support/session.sh"
session_begin corvalen-wayland
atspi() { timeout 30 /usr/bin/python3 "$here/atspi.py" "$@"; }

# --- a private session: runtime directory, session bus, compositor ---------------------
unset DISPLAY WAYLAND_DISPLAY WAYLAND_SOCKET QT_QPA_PLATFORM XDG_SESSION_TYPE
export XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
start_session_bus

# A plain background and no panel, so the screenshots hold only the program's windows.
cat >"$scratch/weston.ini" <<'INI'
[core]
idle-time=0
[shell]
background-color=0xff204060
panel-position=none
locking=false
INI
weston --backend=headless-backend.so --use-pixman --width=1280 --height=1024 --debug \
  --config="$scratch/weston.ini" --socket=corvalen-wayland --log="$scratch/weston.log" \
  >"$scratch/weston.out" 2>&1 &
weston_pid=$!
session_track $weston_pid
weston_ready() { [ -S "$XDG_RUNTIME_DIR/corvalen-wayland" ] || ! kill -0 "$weston_pid" 2>/dev/null; }
poll 15 weston_ready || true
if ! kill -0 "$weston_pid" 2>/dev/null || [ ! -S "$XDG_RUNTIME_DIR/corvalen-wayland" ]; then
  echo "weston cannot run here; skipped. Its output:"
  cat "$scratch/weston.out" "$scratch/weston.log" 2>/dev/null | tail -5 || true
  exit $SKIP
fi
wayland=corvalen-wayland

# A picture of the whole compositor output (weston's screenshooter, allowed by --debug).
shot_count=0
screenshot() {   # screenshot NAME: writes $scratch/NAME.png
  local dir="$scratch/shot$shot_count"
  shot_count=$((shot_count + 1))
  mkdir "$dir"
  (cd "$dir" && WAYLAND_DISPLAY=$wayland timeout 20 weston-screenshooter >/dev/null 2>&1) ||
    fail "weston's screenshooter failed"
  mv "$dir"/*.png "$scratch/$1.png" 2>/dev/null || fail "the screenshooter wrote no picture"
  [ -n "$shots" ] && cp "$scratch/$1.png" "$shots/$1.png"
  return 0
}
red_pixels() {   # red_pixels PNG: how many pixels are the graph's pure red
  convert "$1" -alpha off -fill black +opaque "#FF0000" -fill white -opaque "#FF0000" \
    -format "%[fx:round(mean*w*h)]" info:
}
changed_pixels() {   # changed_pixels A.png B.png
  local n
  n=$(compare -metric AE "$1" "$2" null: 2>&1 >/dev/null) || true
  printf '%.0f' "$n"
}

screenshot empty
[ "$(red_pixels "$scratch/empty.png")" -eq 0 ] || fail "the empty compositor shows red pixels"

mkdir "$scratch/work"
cp "$startup" "$scratch/work/Corvalen.in"
start_program() {   # start_program VARIABLE=VALUE...: the program with these set beside the session
  (cd "$scratch/work" && exec env QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$@" "$program") \
    >"$scratch/app.log" 2>&1 &
  app_pid=$!
}
stop_program() {
  kill -0 "$app_pid" 2>/dev/null || fail "the program ended on its own"
  kill "$app_pid"
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
}
# The graph's pure red (the separator, the cost labels, the arcs' tips): about a thousand pixels.
MIN_RED=600
CAPTION="Drumuri de cost minim"

# --- 1. Wayland only: native -------------------------------------------------------------
start_program WAYLAND_DISPLAY=$wayland
atspi window "$app_pid" Corvalen 20 || fail "the main window did not appear under Wayland"
painted() { screenshot native-main && [ "$(red_pixels "$scratch/native-main.png")" -ge $MIN_RED ]; }
wait_for 10 "the graph was not painted under Wayland (fewer than $MIN_RED pure red pixels)" painted
echo "native Wayland: main window painted, $(red_pixels "$scratch/native-main.png") red pixels"
atspi press "$app_pid" Corvalen Roy-Floyd
box=$(atspi box "$app_pid" "$CAPTION" 10) || fail "no step box appeared under Wayland"
read -r box_w box_h <<<"$(head -1 <<<"$box")"
echo "native Wayland: step box ${box_w}x$box_h: $(tail -1 <<<"$box")"
grep -q "Varful" <<<"$box" || fail "the step box shows no step text"
box_drawn() {
  screenshot native-step
  [ "$(changed_pixels "$scratch/native-main.png" "$scratch/native-step.png")" -ge $((box_w * box_h / 2)) ]
}
wait_for 10 "the step box was not drawn on the compositor's output" box_drawn
atspi press "$app_pid" "$CAPTION" Cancel
atspi closed "$app_pid" "$CAPTION" 10 || fail "the step box did not close on Cancel"
stop_program

# --- 2. An X server beside the compositor: through X11 -----------------------------------
start_xvfb   # exports DISPLAY for xdotool and xwininfo; the program gets it below either way
x_display=$DISPLAY

main=""
main_found() { main=$(visible_named Corvalen | head -1); [ -n "$main" ]; }

start_program WAYLAND_DISPLAY=$wayland XDG_SESSION_TYPE=wayland DISPLAY="$x_display"
wait_for 20 "the main window did not appear on the X server beside Wayland" main_found
# No window manager on the X server: move the window off the corner, as one would.
xdotool windowmove --sync "$main" 60 40
moved() { geometry "$main"; [ "$gx" -eq 60 ] && [ "$gy" -eq 40 ]; }
wait_for 5 "the main window could not be moved to 60,40" moved
main_x=$gx main_y=$gy main_w=$gw main_h=$gh
x_painted() {
  import -window root -crop "${main_w}x$main_h+$main_x+$main_y" +repage "$scratch/x11-main.png" &&
    [ "$(red_pixels "$scratch/x11-main.png")" -ge $MIN_RED ]
}
wait_for 10 "the graph was not painted through X11" x_painted
echo "X11 beside Wayland: main window painted, $(red_pixels "$scratch/x11-main.png") red pixels"
xdotool mousemove $((main_x + 886)) $((main_y + 457)) click 1   # "Roy-Floyd"
step=""
step_found() {
  local id
  step=""
  for id in $(visible_named "$CAPTION"); do [ "$id" != "$main" ] && step=$id; done
  [ -n "$step" ]
}
wait_for 10 "no step box appeared through X11" step_found
placed() { geometry "$step"; [ "$gx" -eq $((main_x + 780)) ] && [ "$gy" -eq $((main_y + 240)) ]; }
poll 5 placed || fail "the step box is at $gx,$gy, expected $((main_x + 780)),$((main_y + 240)) beside the graph"
echo "X11 beside Wayland: step box at $gx,$gy, main window at $main_x,$main_y"
if [ -n "$shots" ]; then
  import -window root -crop "$((gx + gw - main_x))x${main_h}+$main_x+$main_y" +repage "$shots/x11-step.png" ||
    fail "the screenshot could not be taken"
fi
xdotool key Escape
gone() { ! xwininfo -id "$step" 2>/dev/null | grep -q IsViewable; }
wait_for 10 "the step box did not close on Escape" gone
stop_program

# --- 3. The user's own platform wins over the X server ----------------------------------
start_program WAYLAND_DISPLAY=$wayland DISPLAY="$x_display" QT_QPA_PLATFORM=wayland
atspi window "$app_pid" Corvalen 20 || fail "the program did not start with the user's QT_QPA_PLATFORM=wayland"
[ -z "$(visible_named Corvalen)" ] || fail "with QT_QPA_PLATFORM=wayland the program opened its window on X11"
echo "QT_QPA_PLATFORM=wayland with DISPLAY set: the program runs on Wayland"
stop_program

# --- 4. A DISPLAY whose X server is gone: Wayland is the fallback -----------------------
gone_display=900
while [ -e "/tmp/.X11-unix/X$gone_display" ] || [ -e "/tmp/.X$gone_display-lock" ]; do
  gone_display=$((gone_display + 1))
done
start_program WAYLAND_DISPLAY=$wayland DISPLAY=":$gone_display"
atspi window "$app_pid" Corvalen 20 || fail "with DISPLAY :$gone_display answering nothing the program did not fall back to Wayland"
echo "DISPLAY :$gone_display with no X server: the program runs on Wayland"
stop_program

echo "WAYLAND PASSED"
