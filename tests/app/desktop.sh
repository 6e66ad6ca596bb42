#!/usr/bin/env bash
# The built program on a desktop, as a user meets it: a private Xvfb with the openbox
# window manager and a private session bus with the accessibility bus; driven only by real
# input (xdotool) and read through AT-SPI (a11y.py) and screenshots.
#  1. The accessibility tree: the mode radios are radio buttons with their checked state,
#     the three fields carry their names, the status bar's parts are readable; a click on a
#     radio moves the checked state.
#  2. The processing controls disabled: their texts keep a contrast of 3:1 on the screen.
#  3. A box open, the user clicks the main window: the keyboard stays with the box, so
#     Enter answers the save confirmation and Esc cancels a Roy-Floyd step.
#  4. Another client destroys the main window (XDestroyWindow) while a Dijkstra step box
#     is open: the box closes, no other box appears, and the program exits with status 0.
# Screenshots of the disabled panel and of a box with its whole caption go to SHOT_DIR.
#   desktop.sh PROGRAM STARTUP_FILE [SHOT_DIR]
set -euo pipefail
trap 'echo "DESKTOP FAILED: line $LINENO: $BASH_COMMAND" >&2' ERR

program=$(realpath "$1")
startup=$(realpath "$2")
shots=${3:-}
[ -n "$shots" ] && mkdir -p "$shots" && shots=$(realpath "$shots")
here=$(cd "$(dirname "$0")" && pwd)

fail() {
  echo "DESKTOP FAILED: $*" >&2
  local log
  [ -n "${app_pid:-}" ] && ! kill -0 "$app_pid" 2>/dev/null && echo "  (the program has ended)" >&2
  for log in app openbox; do
    [ -s "${scratch:-}/$log.log" ] && sed "s/^/  $log: /" "$scratch/$log.log" | tail -5 >&2
  done
  exit 1
}

. "$here/../../scripts/deps.sh"
mapfile -t need < <(packages_for_missing_commands Xvfb:xvfb xdotool:xdotool xwininfo:x11-utils \
                      xprop:x11-utils import:imagemagick openbox:openbox dbus-daemon:dbus-daemon)
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || need+=(python3-pyatspi at-spi2-core)
[ ${#need[@]} -eq 0 ] || ensure_packages "${need[@]}"

. "$here/../support/session.sh"
session_begin corvalen-desktop
a11y() { timeout 60 /usr/bin/python3 "$here/a11y.py" "$@"; }

# --- the desktop: display, session bus, window manager -----------------------------------
unset WAYLAND_DISPLAY WAYLAND_SOCKET QT_QPA_PLATFORM XDG_SESSION_TYPE
export XDG_RUNTIME_DIR="$scratch/runtime" XDG_CONFIG_HOME="$scratch/config" HOME="$scratch/home"
mkdir -m 700 "$XDG_RUNTIME_DIR" && mkdir "$XDG_CONFIG_HOME" "$HOME"
start_xvfb
start_session_bus
# On a loaded machine openbox now and then fails to open a display that answers; it is
# given three tries.
wm_running() { timeout 5 xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wm_settled() { wm_running || ! kill -0 "$openbox_pid" 2>/dev/null; }
for try in 1 2 3; do
  openbox --sm-disable >>"$scratch/openbox.log" 2>&1 &
  openbox_pid=$!
  session_track $openbox_pid
  wait_for 20 "openbox neither took the display nor ended" wm_settled
  wm_running && break
done
wm_running || fail "openbox did not take the display"

# --- the program --------------------------------------------------------------------------
mkdir "$scratch/work"
cp "$startup" "$scratch/work/Corvalen.in"
(cd "$scratch/work" && exec env QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$program") >"$scratch/app.log" 2>&1 &
app_pid=$!

main=""
main_found() { main=$(visible_named Corvalen | head -1); [ -n "$main" ]; }
wait_for 30 "the main window did not appear" main_found
settled() { geometry "$main"; [ "$gw" -eq 994 ]; }
wait_for 10 "the main window did not get its size" settled
main_x=$gx main_y=$gy
echo "main window $main at $main_x,$main_y under openbox"

click() { xdotool mousemove $((main_x + $1)) $((main_y + $2)) click 1; }
type_into() { click "$1" "$2"; xdotool key ctrl+a; xdotool type --delay 20 "$3"; }
radio_y() { echo $((15 + 20 * ($1 - 100) + 10)); }
RADIO_X=840

box=""
found=""
next_box() {   # next_box CAPTION: sets found to a visible window of that title but the main one
  found=""
  local id
  for id in $(visible_named "$1"); do [ "$id" != "$main" ] && found=$id; done
  [ -n "$found" ]
}
wait_box() { wait_for 10 "no box \"$1\" appeared" next_box "$1"; box=$found; }
focused_on() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
gone() { ! xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable'; }
shot() {   # shot NAME WIDTH HEIGHT X Y: a part of the screen, kept in SHOT_DIR
  import -window root -crop "$2x$3+$4+$5" +repage "$scratch/$1.png" || fail "no screenshot $1"
  [ -n "$shots" ] && cp "$scratch/$1.png" "$shots/$1.png"
  return 0
}

# --- 1. what a screen reader reads ---------------------------------------------------------
a11y panel "$app_pid" "Anulare actiune" || fail "the panel as assistive tools see it, at start"
click $RADIO_X "$(radio_y 101)"
a11y panel "$app_pid" "Adauga vârf" || fail "the panel as assistive tools see it, after a click on Adauga vârf"
echo "accessibility: radio buttons, field names and status bar parts read as shown"

# --- 2. the disabled processing controls on the screen -------------------------------------
sleep 0.3
shot disabled-panel 200 190 $((main_x + 796)) $((main_y + 372))
import -window root "$scratch/screen.png" || fail "no screenshot of the screen"
luminance() {   # luminance GREY: the relative luminance of a grey level 0..255
  awk -v v="$1" 'BEGIN { s = v / 255; print s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ^ 2.4 }'
}
for control in "Cost arc:|836|480|70|20" "Vârf start:|836|515|70|20" "Dijkstra|836|410|100|25"; do
  IFS='|' read -r name x y w h <<<"$control"
  crop=(convert "$scratch/screen.png" -crop "${w}x$h+$((main_x + x))+$((main_y + y))" -colorspace gray)
  darkest=$("${crop[@]}" -format '%[fx:round(minima*255)]' info:)
  # The commonest grey: what the text lies on. sed reads sort's whole output (head would
  # close the pipe early, and under pipefail sort's SIGPIPE would end the script).
  background=$("${crop[@]}" -format %c histogram:info:- | sort -rn |
    sed -nE '1s/^ *[0-9]+: *\(([0-9.]+).*/\1/p')
  ratio=$(awk -v a="$(luminance "$darkest")" -v b="$(luminance "${background%.*}")" \
    'BEGIN { printf "%.2f", (b + 0.05) / (a + 0.05) }')
  echo "disabled \"$name\": darkest grey $darkest on $background, contrast $ratio"
  awk -v r="$ratio" 'BEGIN { exit !(r >= 3) }' || fail "the disabled \"$name\" has a contrast of $ratio, below 3"
done
click $RADIO_X "$(radio_y 107)"

# --- 3. a click on the main window leaves the keys with the box ------------------------------
type_into 882 580 graf1.txt
click 955 580                              # Salvare
wait_box "Salvare graf"
wait_for 5 "the save box did not take the keyboard" focused_on "$box"
geometry "$box"
shot save-box $((gw + 40)) $((gh + 60)) $((gx - 20)) $((gy - 40))
click 300 500                              # the graph, beside the box
sleep 0.3
wait_for 5 "after a click on the main window the keyboard stayed away from the box" focused_on "$box"
xdotool key Return
wait_for 5 "Enter did not answer the box after a click on the main window" gone "$box"
[ -f "$scratch/work/graf1.txt" ] || fail "no graf1.txt was saved"

click 886 457                              # Roy-Floyd
wait_box "Drumuri de cost minim"
step=$box
wait_for 5 "the step box did not take the keyboard" focused_on "$step"
geometry "$step"
shot step-box $((gw + 40)) $((gh + 60)) $((gx - 20)) $((gy - 40))
click 300 500
sleep 0.3
wait_for 5 "after a click on the main window the keyboard stayed away from the step box" focused_on "$step"
xdotool key Escape
wait_for 5 "Esc did not cancel the step box after a click on the main window" gone "$step"
sleep 0.5
! next_box "Drumuri de cost minim" || fail "Roy-Floyd showed another step after Esc"
echo "focus: Enter and Esc reach the open box after a click on the main window"

# --- 4. the main window destroyed by another client during a walk-through ------------------
type_into 922 525 1
click 886 422                              # Dijkstra from 1
wait_box "Drumuri de cost minim"
step=$box
xdotool windowclose "$main"                # XDestroyWindow, from this client
wait_for 5 "the step box stayed open after its owner was destroyed" gone "$step"
exited() { ! kill -0 "$app_pid" 2>/dev/null; }
end=$((SECONDS + 10))
until exited; do
  next_box "Drumuri de cost minim" && fail "a box \"Drumuri de cost minim\" came after the main window was destroyed"
  [ $SECONDS -ge $end ] && fail "the program did not end after its main window was destroyed"
  sleep 0.05
done
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "the program exited with status $status after its main window was destroyed"
echo "destroyed main window: the step box closed, no box followed, exit status 0"
echo "DESKTOP PASSED"
