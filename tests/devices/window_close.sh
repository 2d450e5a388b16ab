#!/bin/sh
# Closing the window from the desktop: under Xvfb with a window manager,
# wmctrl asks the window manager to close nvidle's window, and the program
# reads that as the key Alt-X (2D00h) and ends on its own. Skips (77) when
# Xvfb, openbox or wmctrl is missing.
set -u
tests=$1
. "$(dirname "$0")/xvfb_session.sh"
xvfb_session openbox wmctrl

xvfb_window_manager

export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
NUVEK_HEADLESS= SDL_VIDEODRIVER= NUVEK_SCRIPT= "$tests/nvidle" 5 >"$work/out.txt" 2>&1 &
program=$!
tries=0
until wmctrl -l | grep -q nvidle; do
  tries=$((tries + 1)); [ $tries -gt 600 ] && fail "no window appeared: $(cat "$work/out.txt")"; sleep 0.1
done
# The window manager sends the close request; ask again until it is taken,
# as a loaded machine may not be reading events yet.
tries=0
while kill -0 "$program" 2>/dev/null; do
  [ $((tries % 20)) -eq 0 ] && wmctrl -c nvidle
  tries=$((tries + 1)); [ $tries -gt 300 ] && fail "closing the window did not end nvidle"; sleep 0.1
done
wait "$program" || fail "nvidle failed: $(cat "$work/out.txt")"
program=""
grep -q '^key 2D00$' "$work/out.txt" || fail "the close request arrived as: $(cat "$work/out.txt")"
echo "passed"
