#!/bin/sh
# The real window under Xvfb: nuvekq shows a two-colour picture, a key sent
# by xdotool ends it, and a screenshot of the root window shows the colours
# where the window is. Skips (77) when Xvfb or the X tools are missing.
set -u
bin=$1
tests=$2
. "$(dirname "$0")/xvfb_session.sh"
xvfb_session import convert

# Left half pure red, right half pure blue, 320 x 200.
convert -size 160x200 xc:'rgb(255,0,0)' -size 160x200 xc:'rgb(0,0,255)' +append \
  -depth 8 -type TrueColor -compress None "$work/pic.tga" || fail "no picture"
cd "$work" || exit 1
# Under the sanitizers: the host's display libraries keep memory to the end,
# which is not ours to find; the headless tests check our own for leaks.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
NUVEK= TGAEXT= NUVEK_HEADLESS= SDL_VIDEODRIVER= "$bin/nuvekq" /Vv pic >"$work/out.txt" 2>&1 &
program=$!

wait_for_window nuvekq "$work/out.txt"
echo "window $window at $X,$Y size ${WIDTH}x$HEIGHT"
halves_shown() {
  left=$(shot_colour $((X + WIDTH / 4)) $((Y + HEIGHT / 2)))
  right=$(shot_colour $((X + WIDTH * 3 / 4)) $((Y + HEIGHT / 2)))
  near "$left" 255 0 0 && near "$right" 0 0 255
}
until_shown halves_shown
echo "left $left right $right"
near "$left" 255 0 0 || fail "left half shows $left"
near "$right" 0 0 255 || fail "right half shows $right"
# 320 x 200 is shown 4:3, scaled by a whole factor.
[ $((WIDTH % 320)) -eq 0 ] && [ $((HEIGHT * 4)) -eq $((WIDTH * 3)) ] || fail "window is ${WIDTH}x$HEIGHT"

xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key space
wait_for_end 300 "the key did not end nuvekq"
[ $status -eq 0 ] || fail "nuvekq ended with $status: $(cat "$work/out.txt")"

# The software cursor of the Orchid mode follows the host pointer.
"$tests/nvidle" 8 >"$work/idle.txt" 2>&1 &
program=$!
wait_for_window nvidle "$work/idle.txt"
scale=$((WIDTH / 640))
screen_up() { near "$(shot_colour $((X + 10)) $((Y + 10)))" 0 0 170; }
until_shown screen_up || fail "nvidle's screen did not show"
xdotool mousemove $((X + 100 * scale)) $((Y + 100 * scale))
sleep 0.3
xdotool mousemove $((X + 140 * scale)) $((Y + 130 * scale))
cursor_shown() {
  edge=$(shot_colour $((X + 140 * scale)) $((Y + 130 * scale + scale)))
  inside=$(shot_colour $((X + 141 * scale)) $((Y + 132 * scale)))
  near "$edge" 0 0 0 && near "$inside" 255 255 255
}
until_shown cursor_shown
echo "cursor edge $edge inside $inside"
near "$edge" 0 0 0 || fail "no cursor edge under the pointer: $edge"
near "$inside" 255 255 255 || fail "no cursor under the pointer: $inside"
xdotool key space
wait_for_end 300 "the key did not end nvidle"
[ $status -eq 0 ] || fail "nvidle failed: $(cat "$work/idle.txt")"
echo "passed"
