#!/bin/sh
# The window on a desktop smaller than the mode: under a 1280 x 720 Xvfb,
# the 1024 x 768 mode gets a window that fits, scaled down at 4:3, and the
# 360 x 480 mode one at 4:3; in both the picture is there where it belongs.
# Skips (77) when Xvfb or the X tools are missing.
set -u
tests=$1
xvfb_screen=1280x720x24
. "$(dirname "$0")/xvfb_session.sh"
xvfb_session import convert
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# nvidle clears the screen to blue (0, 0, 170) and fills rows 100-299,
# columns 100-399 with red (170, 0, 0).
for case in "27 1024 768" "6 360 480"; do
  set -- $case
  adapter=$1 mode_width=$2 mode_height=$3
  NUVEK_HEADLESS= SDL_VIDEODRIVER= NUVEK_SCRIPT= "$tests/nvidle" "$adapter" >"$work/out.txt" 2>&1 &
  program=$!
  wait_for_window nvidle "$work/out.txt"
  echo "adapter $adapter: window at $X,$Y size ${WIDTH}x$HEIGHT"
  [ $X -ge 0 ] && [ $Y -ge 0 ] && [ $((X + WIDTH)) -le 1280 ] && [ $((Y + HEIGHT)) -le 720 ] || fail "the window leaves the desktop"
  aspect=$((WIDTH * 3 - HEIGHT * 4))
  [ $aspect -ge -4 ] && [ $aspect -le 4 ] || fail "window ${WIDTH}x$HEIGHT is not 4:3"
  # Points well inside the blue and the red area, in window pixels.
  blue_x=$((X + WIDTH * 30 / mode_width)) blue_y=$((Y + HEIGHT * 30 / mode_height))
  red_x=$((X + WIDTH * 250 / mode_width)) red_y=$((Y + HEIGHT * 200 / mode_height))
  areas_shown() { near "$(shot_colour $blue_x $blue_y)" 0 0 170 && near "$(shot_colour $red_x $red_y)" 170 0 0; }
  until_shown areas_shown || fail "adapter $adapter shows $(shot_colour $blue_x $blue_y) and $(shot_colour $red_x $red_y)"
  xdotool windowfocus --sync "$window" 2>/dev/null
  xdotool key space
  wait_for_end 300 "the key did not end nvidle"
  [ $status -eq 0 ] || fail "nvidle failed: $(cat "$work/out.txt")"
done
echo "passed"
