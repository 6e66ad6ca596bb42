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
  echo "PICTURE E2E FAILED: $*${differing:+ (last comparison: $differing)}" >&2
  [ -s "${scratch:-}/app.log" ] && { echo "--- app.log:" >&2; tail -20 "$scratch/app.log" >&2; }
  exit 1
}
differing=""
for tool in Xvfb xdotool xwininfo import compare; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/deps.sh installs it)"
done

here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/session.sh"
session_begin corvalen-picture-e2e
start_xvfb

mkdir "$scratch/work"
cp "$startup" "$scratch/work/Corvalen.in"
(cd "$scratch/work" && unset QT_QPA_PLATFORM && exec "$program") >"$scratch/app.log" 2>&1 &
app_pid=$!
main=""
main_found() {
  main=$(visible_named Corvalen | head -1)
  [ -n "$main" ]
}
wait_for 15 "the main window did not appear" main_found
geometry "$main"
x=$gx y=$gy

"$picture" --startup "$startup" "$scratch/tool.png" || fail "corvalen-picture failed"
convert "$scratch/tool.png" -crop 770x600+0+0 +repage "$scratch/tool-area.png"

# The window paints itself some time after it is shown: the screen is photographed until
# its graph area equals the picture (the comparison says how many pixels differ).
differing="no photograph"
same_picture() {
  import -window root -crop "770x600+$x+$y" +repage "$scratch/shot.png" || return 1
  differing=$(compare -metric AE "$scratch/shot.png" "$scratch/tool-area.png" null: 2>&1) || true
  [ "$differing" = 0 ]
}
wait_for 15 "the window's graph area differs from the picture" same_picture
echo "PICTURE E2E PASSED"
