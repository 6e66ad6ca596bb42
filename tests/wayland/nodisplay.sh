#!/usr/bin/env bash
# Started where there is no display at all, the built program says so in one line on
# standard error and exits with status 1, before it opens anything.
#   nodisplay.sh PROGRAM STARTUP_FILE
set -euo pipefail

program=$(realpath "$1")
startup=$(realpath "$2")
scratch=$(mktemp -d /tmp/corvalen-nodisplay.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
cp "$startup" "$scratch/Corvalen.in"

failed=0
# Each case is the whole environment beside PATH and HOME: nothing, or the display
# variables set but empty, which count as unset.
for environment in "" "DISPLAY= WAYLAND_DISPLAY= QT_QPA_PLATFORM=" "XDG_SESSION_TYPE=wayland LANG=C.UTF-8"; do
  status=0
  # shellcheck disable=SC2086   # the case's variables are separate words on purpose
  (cd "$scratch" && exec env -i PATH="$PATH" HOME="$scratch" $environment \
    timeout 20 "$program" >"$scratch/out" 2>"$scratch/err") || status=$?
  lines=$(wc -l <"$scratch/err")
  problem=""
  if [ "$status" -ne 1 ]; then
    problem="exit status $status, expected 1"
  elif [ "$lines" -ne 1 ] || [ "$(wc -c <"$scratch/err")" -le 1 ]; then
    problem="$lines lines on standard error, expected one"
  elif ! grep -q 'DISPLAY' "$scratch/err"; then
    problem="the line does not name the display variables"
  elif [ -s "$scratch/out" ]; then
    problem="it wrote to standard output"
  fi
  if [ -n "$problem" ]; then
    echo "FAILED with environment \"$environment\": $problem" >&2
    sed 's/^/  stderr: /' "$scratch/err" >&2
    failed=1
  else
    echo "ok with environment \"$environment\": $(cat "$scratch/err")"
  fi
done
exit $failed
