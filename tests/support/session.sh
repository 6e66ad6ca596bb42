# What a script test of the built program needs to run it on a private desktop, sourced
# by the script: a scratch folder cleaned up at exit with every process started, polling
# with a time limit, X client calls that cannot hang, a private Xvfb and a private session
# bus. The script defines fail MESSAGE before it sources this.
#   session_begin PREFIX      scratch folder /tmp/PREFIX.XXXXXX in $scratch; cleanup on exit
#   session_track PID         a process to end at exit ($app_pid is ended too, first)
#   poll SECONDS COMMAND...   polls the command; status 1 after the time
#   wait_for SECONDS MESSAGE COMMAND...   polls the command; fail MESSAGE after the time
#                             (stretched by E2E_PATIENCE)
#   start_xvfb [WxH]          a private X server (1280x1024); exports DISPLAY
#   start_session_bus         a private session bus; exports DBUS_SESSION_BUS_ADDRESS
#   visible_named TITLE       the visible windows titled exactly TITLE
#   geometry WINDOW           sets gx gy gw gh: its client area in root coordinates

session_pids=()
app_pid=""
session_cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  local pid
  for pid in "${session_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  [ -n "$app_pid" ] && wait "$app_pid" 2>/dev/null || true
  for pid in "${session_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$scratch"
}
session_begin() {
  scratch=$(mktemp -d "/tmp/$1.XXXXXX")
  trap session_cleanup EXIT
}
session_track() { session_pids+=("$1"); }

# The limits are stretched by E2E_PATIENCE (default 4): the test suite runs these scripts
# beside many other tests, and on a loaded machine a window may take seconds to appear.
session_patience=${E2E_PATIENCE:-4}
poll() {   # poll SECONDS COMMAND...: runs the command until it succeeds; 1 after the time
  local end=$((SECONDS + $1 * session_patience))
  shift
  until "$@"; do
    [ $SECONDS -ge $end ] && return 1
    sleep 0.05
  done
}
wait_for() {
  local seconds=$1 message=$2
  shift 2
  poll "$seconds" "$@" || fail "$message"
}

# Every X client call is bounded, so a stuck one fails the test instead of hanging it.
XDOTOOL=$(command -v xdotool) XWININFO=$(command -v xwininfo) IMPORT=$(command -v import)
xdotool() { timeout 10 "$XDOTOOL" "$@"; }
xwininfo() { timeout 10 "$XWININFO" "$@"; }
import() { timeout 20 "$IMPORT" "$@"; }

# Xvfb picks a free display number itself and reports it. It never resets: by default the
# server starts itself afresh whenever its last client leaves, and the program, connecting
# just after the check below left, now and then found no server to connect to ("could not
# connect to display") on a loaded machine.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 "${1:-1280x1024}x24" -nolisten tcp -noreset 3>"$scratch/display" 2>"$scratch/xvfb.log" &
  session_track $!
  wait_for 10 "Xvfb did not start" test -s "$scratch/display"
  export DISPLAY=":$(head -1 "$scratch/display")"
  wait_for 10 "display $DISPLAY does not answer" session_display_answers
}
session_display_answers() { xwininfo -root >/dev/null 2>&1; }

start_session_bus() {
  dbus-daemon --session --nofork --address="unix:path=$scratch/bus" --print-address=3 \
    3>"$scratch/bus-address" >"$scratch/dbus.log" 2>&1 &
  session_track $!
  wait_for 10 "the session bus did not start" test -s "$scratch/bus-address"
  export DBUS_SESSION_BUS_ADDRESS=$(head -1 "$scratch/bus-address")
}

visible_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true; }
geometry() {
  local info
  info=$(xwininfo -id "$1") || fail "no window $1"
  gx=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
  gy=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
  gw=$(awk '/Width:/ {print $2}' <<<"$info")
  gh=$(awk '/Height:/ {print $2}' <<<"$info")
}
