#!/bin/sh
# The menus in a real window, under Xvfb with a window manager, driven by
# the real pointer (xdotool): the cursor sits where the pointer is at the
# four corners, the centre and after the pointer left and came back (in
# 360 x 480 too, where the cursor counts 2 mickeys a pixel across); a click
# on a title opens its pull-down (the screenshot shows it) and a click on an
# item chooses it; 20 quick clicks 200 ms apart all arrive, outside the menus
# and on them. Skips (77) when Xvfb, openbox, wmctrl or ImageMagick is missing.
set -u
tests=$1
devices=$2
. "$devices/xvfb_session.sh"
xvfb_session openbox wmctrl import convert
xvfb_window_manager

export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
# Starts nvmenu in a mode (id, width, height) and finds where its picture is.
start_nvmenu() {
  mode_width=$2
  mode_height=$3
  NUVEK_HEADLESS= SDL_VIDEODRIVER= NUVEK_SCRIPT= NUVEK_GRAB= NUVEK_MOUSE= "$tests/nvmenu" "$1" >"$work/out.txt" 2>&1 &
  program=$!
  wait_for_window nvmenu "$work/out.txt"
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window" 2>/dev/null
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$window")"
  # The geometry may be the frame's: the pointer moved to the window's own
  # origin tells where its picture starts on the screen.
  xdotool mousemove --window "$window" 0 0
  eval "$(xdotool getmouselocation --shell)"
  echo "window $window at $X,$Y size ${WIDTH}x$HEIGHT for $mode_width x $mode_height"
  asked=0
  wait_lines '^ready mouse 1' 1 "nvmenu did not start with a mouse"
}
# Alt-Q chooses Quit, which ends nvmenu.
quit_nvmenu() {
  xdotool key alt+q
  wait_for_end 300 "Alt-Q did not end nvmenu"
  [ $status -eq 0 ] || fail "nvmenu failed: $(cat "$work/out.txt")"
}

# The screen point at the middle of a pixel of the mode.
sx() { echo $((X + (2 * $1 + 1) * WIDTH / (2 * mode_width))); }
sy() { echo $((Y + (2 * $1 + 1) * HEIGHT / (2 * mode_height))); }
# The pointer to a pixel of the mode; the program is asked where the mouse
# is.
mouse_at() { # column row
  xdotool mousemove "$(sx "$1")" "$(sy "$2")"
  sleep 0.3
  xdotool key p
  asked=$((asked + 1))
  wait_lines '^at ' $asked "no answer to P"
  at=$(grep '^at ' "$work/out.txt" | tail -n 1)
  [ "$at" = "at $1 $2" ] || fail "pointer at $1 $2, mouse $at"
}
# The same, and the screenshot must show the cursor's black tip there.
point_at() { # column row
  mouse_at "$1" "$2"
  tip_shown() { near "$(shot_colour "$(sx "$1")" "$(sy "$2")")" 0 0 0 24; }
  until_shown tip_shown "$1" "$2" || fail "no cursor drawn at $1 $2: $(shot_colour "$(sx "$1")" "$(sy "$2")")"
  echo "cursor at $1 $2"
}
# 360 x 480: the cursor counts 2 mickeys a pixel across, and crossing the
# window still crosses the screen. (Shown at 4:3, this mode is filtered, so
# only the position is asked.)
start_nvmenu 6 360 480
mouse_at 0 0
mouse_at 359 0
mouse_at 359 479
mouse_at 0 479
mouse_at 180 240
quit_nvmenu
echo "360 x 480 corners reached"

start_nvmenu 8 640 480
point_at 0 0
point_at 639 0
point_at 639 479
point_at 0 479
point_at 320 240
# Out of the window (over its title bar) and back in elsewhere.
if [ "$Y" -gt 4 ]; then
  xdotool mousemove "$(sx 320)" $((Y - 3))
  sleep 0.3
fi
point_at 100 200
inside_shown() { near "$(shot_colour "$(sx 101)" "$(sy 202)")" 255 255 255 24; }
until_shown inside_shown || fail "the arrow's inside is not under the pointer"

# A click on File's title opens its pull-down: the Save row (14 to 28 pixels
# under the bar of 14) shows the grey fill over the blue screen.
xdotool mousemove "$(sx 20)" "$(sy 5)"
sleep 0.2
xdotool click 1
pull_down_shown() { near "$(shot_colour "$(sx 3)" "$(sy 35)")" 170 170 170 24; }
until_shown pull_down_shown || fail "no pull-down under File: $(shot_colour "$(sx 3)" "$(sy 35)")"
cp "$work/shot.png" "$work/pull_down.png"
echo "pull-down shown"
xdotool mousemove "$(sx 60)" "$(sy 35)"
sleep 0.2
xdotool click 1
wait_lines '^choice 0 1$' 1 "Save was not chosen"
screen_back() { near "$(shot_colour "$(sx 3)" "$(sy 35)")" 0 0 170 24; }
until_shown screen_back || fail "the pull-down stayed"
echo "Save chosen"

# 20 quick clicks outside the menus.
xdotool mousemove "$(sx 320)" "$(sy 300)"
sleep 0.3
xdotool click --repeat 20 --delay 200 1
wait_lines '^mouse 320 300 1$' 20 "not every click arrived"
# 20 quick clicks on the menus: a title opens, a click below cancels.
i=0
while [ $i -lt 10 ]; do
  xdotool mousemove "$(sx 60)" "$(sy 5)" click 1
  sleep 0.2
  xdotool mousemove "$(sx 320)" "$(sy 300)" click 1
  sleep 0.2
  i=$((i + 1))
done
wait_lines '^choice -1 ' 10 "not every click reached the menus"
[ "$(lines '^mouse 320 300 1$')" -eq 20 ] || fail "a click on the menus went past them"
[ "$(lines '^hidden$')" -eq 0 ] || fail "clicks were taken for both buttons"
echo "40 clicks arrived"

quit_nvmenu
echo "passed"
