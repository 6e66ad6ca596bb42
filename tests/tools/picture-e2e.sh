#!/usr/bin/env bash
# The picture against the real window: the built program runs as its own process on a
# private Xvfb display with a start-up graph, its screen is photographed, and the graph area
# as far as the screen shows it (770 x 600 pixels from the client area's corner, above the
# status bar) must equal corvalen-picture's PNG of the same file read with --startup, pixel
# for pixel.
#   picture-e2e.sh PROGRAM PICTURE_TOOL STARTUP_FILE
set -euo pipefail
program=$(realpath "$1")
picture=$(realpath "$2")
startup=$(realpath "$3")
fail() {
  echo "PICTURE E2E FAILED: $*" >&2
  exit 1
}
for tool in Xvfb xdotool xwininfo import compare; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/deps.sh installs it)"
done

scratch=$(mktemp -d /tmp/corvalen-picture-e2e.XXXXXX)
started=()   # the display and the program, once running
# Both are stopped before any is waited for: the program ends with its display.
cleanup() {
  [ ${#started[@]} -gt 0 ] && kill "${started[@]}" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
wait_for() {   # wait_for SECONDS MESSAGE COMMAND...
  local end=$((SECONDS + $1)) message=$2
  shift 2
  until "$@"; do
    [ $SECONDS -ge $end ] && fail "$message"
    sleep 0.05
  done
}

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
started+=($!)
wait_for 10 "Xvfb did not start" test -s "$scratch/display"
export DISPLAY=":$(head -1 "$scratch/display")"

mkdir "$scratch/work"
cp "$startup" "$scratch/work/Corvalen.in"
(cd "$scratch/work" && unset QT_QPA_PLATFORM && exec "$program") >"$scratch/app.log" 2>&1 &
started+=($!)
main=""
main_found() {
  main=$(timeout 10 xdotool search --onlyvisible --name '^Corvalen$' 2>/dev/null | head -1)
  [ -n "$main" ]
}
wait_for 15 "the main window did not appear" main_found
info=$(timeout 10 xwininfo -id "$main")
x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")

"$picture" --startup "$startup" "$scratch/tool.png" || fail "corvalen-picture failed"
convert "$scratch/tool.png" -crop 770x600+0+0 +repage "$scratch/tool-area.png"

# The window paints itself some time after it is shown: the screen is photographed until
# its graph area equals the picture, for at most 15 seconds.
differing="no photograph"
same_picture() {
  timeout 20 import -window root -crop "770x600+$x+$y" +repage "$scratch/shot.png" || return 1
  differing=$(compare -metric AE "$scratch/shot.png" "$scratch/tool-area.png" null: 2>&1) || true
  [ "$differing" = 0 ]
}
end=$((SECONDS + 15))
until same_picture; do
  [ $SECONDS -ge $end ] && fail "the window's graph area differs from the picture: $differing pixels"
  sleep 0.1
done
echo "PICTURE E2E PASSED"
