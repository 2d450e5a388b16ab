#!/bin/sh
# The palette editor in nuvek's real window under Xvfb: a drag on the red
# slider with xdotool recolours entry 0's swatch on the screen, to full red
# and back to none. Skips (77) when Xvfb, the X tools or openbox are missing.
set -u
bin=$1
. "$(dirname "$0")/../devices/xvfb_session.sh"
xvfb_session import convert openbox wmctrl

xvfb_window_manager

cd "$work" || exit 1
NUVEKCFG= "$bin/nvsetup" --mode 8 >/dev/null || fail "nvsetup"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
convert -size 64x48 xc:'#40c080' -type TrueColor -depth 8 tga:photo.tga || fail "no picture"

# The editor's window in the 640 x 480 mode (8 x 14 font) opens centred at
# (120, 126); entry 0's swatch has its centre at (136, 236), the red bar
# runs from column 153 over 128 pixels (two a step) on row 255.
swatch_x=136; swatch_y=236; bar_left=153; bar_y=255

# Places in the window's inside, through its whole-factor scale.
window_x() { echo $(($1 * WIDTH / 640 + WIDTH / 1280)); }
window_y() { echo $(($1 * HEIGHT / 480 + HEIGHT / 960)); }
# The swatch's red in the last screenshot of the window.
swatch_red() { shot_colour "$(window_x $swatch_x)" "$(window_y $swatch_y)" | cut -d, -f1; }
red_near() { # wanted
  red=$(swatch_red) && [ -n "$red" ] && [ $((red - $1)) -le 8 ] && [ $(($1 - red)) -le 8 ]
}
# Screenshots until the swatch's red is within 8 of the wanted one, for up to 10 s.
until_red() { until_shown red_near "$1"; } # wanted
# The pointer comes into the window at the bar, so the cursor the program
# draws starts where the pointer is.
drag() { # from-column to-column, on the red bar
  xdotool mousemove 0 0
  sleep 0.2
  xdotool mousemove --window "$window" "$(window_x "$1")" "$(window_y $bar_y)"
  sleep 0.2
  xdotool mousedown 1
  sleep 0.2
  for step in 1 2 3 4; do
    xdotool mousemove --window "$window" "$(window_x $(($1 + ($2 - $1) * step / 4)))" "$(window_y $bar_y)"
    sleep 0.1
  done
  xdotool mouseup 1
}

NUVEKCFG= NUVEK_HEADLESS= SDL_VIDEODRIVER= NUVEK_SCRIPT= NUVEK_TRACE=1 "$bin/nuvek" photo.tga >"$work/out.txt" 2>&1 &
program=$!
wait_for_window nuvek "$work/out.txt"
shot_window=$window
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key Return
wait_lines "command: Load image argument" 1 "the picture did not load" 200
sleep 0.5
xdotool key alt+e
wait_lines "command: Edit Palette" 1 "no editor" 100
sleep 0.5
drag $bar_left $((bar_left + 127))
until_red 252 || fail "the swatch's red after a drag to the right end is $(swatch_red)"
drag $((bar_left + 127)) $bar_left
until_red 0 || fail "the swatch's red after a drag to the left end is $(swatch_red)"
xdotool key Escape
sleep 0.3
xdotool key ctrl+x
wait_for_end 100 "nuvek did not end"
echo "passed"
