#!/bin/sh
# nuvek in a real window under Xvfb with a window manager: the About window
# appears at start and goes on a key, Alt-M opens the Misc. menu, and the
# window's close button ends the program at once (no image changed); in a
# second run Alt-X ends it; in a third a picture dropped onto the window
# through XDND, as from a file manager, is loaded and shown. Screenshots are
# checked at known pixels. Skips (77) when Xvfb, the X tools, openbox or
# wmctrl are missing, and the drop when python3-xlib is.
set -u
bin=$1
. "$(dirname "$0")/../devices/xvfb_session.sh"
xvfb_session import convert openbox wmctrl

xvfb_window_manager

cd "$work" || exit 1
NUVEKCFG= "$bin/nvsetup" --mode 8 >/dev/null || fail "nvsetup"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# A pixel of the 640 x 480 mode, through the window's whole-factor scale.
mode_colour() { shot_colour $((X + $1 * WIDTH / 640 + WIDTH / 1280)) $((Y + $2 * HEIGHT / 480 + HEIGHT / 960)); }
mode_shows() { near "$(mode_colour "$1" "$2")" $(echo "$3" | tr , ' '); }
# Screenshots until the mode pixel shows the colour, for up to 10 s.
until_colour() { until_shown mode_shows "$@"; } # x y colour
cyan="0,170,170"
blue="0,0,170"

start() {
  NUVEKCFG= NUVEK_HEADLESS= SDL_VIDEODRIVER= NUVEK_SCRIPT= "$bin/nuvek" >"$work/out.txt" 2>&1 &
  program=$!
  wait_for_window nuvek "$work/out.txt"
  xdotool windowfocus --sync "$window" 2>/dev/null
}
ended() { # what ended it
  wait_for_end 100 "$1 did not end nuvek"
  [ $status -eq 0 ] || fail "nuvek ended with $status after $1: $(cat "$work/out.txt")"
  grep -q "Have a pleasant day." "$work/out.txt" || fail "no farewell after $1: $(cat "$work/out.txt")"
}

# The About window covers the middle of the screen (left of the mouse
# cursor, which starts in the centre), over the cleared screen.
start
until_colour 260 250 "$cyan" || fail "no About window: the middle shows $(mode_colour 260 250)"
near "$(mode_colour 320 400)" 0 0 170 || fail "the screen around the About window shows $(mode_colour 320 400)"
xdotool key Return
until_colour 260 250 "$blue" || fail "the About window stayed"
# Alt-M opens the Misc. menu under its title.
xdotool key alt+m
until_colour 260 60 "$cyan" || fail "no Misc. menu: $(mode_colour 260 60)"
# The close button, with the menu still open: no image has changed, so the
# program ends at once.
tries=0
while kill -0 "$program" 2>/dev/null; do
  [ $((tries % 20)) -eq 0 ] && wmctrl -i -c "$window"
  tries=$((tries + 1)); [ $tries -gt 100 ] && fail "the close button did not end nuvek"; sleep 0.1
done
ended "the close button"

start
until_colour 260 250 "$cyan" || fail "no About window in the second run"
xdotool key Return
until_colour 260 250 "$blue" || fail "the About window stayed in the second run"
xdotool key alt+x
ended "Alt-X"

# A picture dropped onto the window loads: red on the left, blue on the right.
if /usr/bin/python3 -c "import Xlib" 2>/dev/null; then
  convert -size 320x480 xc:'#ff0000' -size 320x480 xc:'#0000ff' +append -compress none "$work/dropped picture.tga" ||
    fail "no picture to drop"
  start
  until_colour 260 250 "$cyan" || fail "no About window in the third run"
  xdotool key Return
  until_colour 260 250 "$blue" || fail "the About window stayed in the third run"
  /usr/bin/python3 "$(dirname "$0")/../devices/xdnd_drop.py" "$window" $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) \
    "$work/dropped picture.tga" || fail "the drop was not taken ($?)"
  until_colour 100 200 "255,0,0" || fail "the dropped picture was not shown: $(mode_colour 100 200)"
  mode_shows 500 200 "0,0,255" || fail "the dropped picture's right half shows $(mode_colour 500 200)"
  xdotool key ctrl+x
  ended "Ctrl-X"
  echo "drop loaded"
else
  echo "python3-xlib is not installed: no drop"
fi
echo "passed"
