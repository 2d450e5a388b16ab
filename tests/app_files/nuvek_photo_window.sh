#!/bin/sh
# "nuvek photo.tga" (or photo.jpg, as the second argument "jpg" asks) in a
# real window under Xvfb, started as from a shell: the reduced photograph is
# shown centred on the 640 x 480 screen, and the screenshot's pixels match
# the colours of the PCX file that Save as then writes, at known places.
# Skips (77) when Xvfb, the X tools or openbox are missing.
set -u
bin=$1
kind=${2:-tga}
. "$(dirname "$0")/../devices/xvfb_session.sh"
xvfb_session import convert identify openbox wmctrl

xvfb_window_manager

cd "$work" || exit 1
NUVEKCFG= "$bin/nvsetup" --mode 8 >/dev/null || fail "nvsetup"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
# A 320 x 200 photograph of smooth colour: more colours than the palette holds.
convert -size 320x200 gradient:'#f03010'-'#1040e0' \( -size 320x200 gradient:'#00ff00'-'#0000ff' -rotate 90 -resize 320x200! \) \
  -compose blend -define compose:args=50 -composite -type TrueColor -depth 8 photo.ppm || fail "no photograph"
if [ "$kind" = jpg ]; then
  convert photo.ppm -quality 92 photo.jpg || fail "no JPEG photograph"
else
  convert photo.ppm tga:photo.tga || fail "no TARGA photograph"
fi

# A pixel of the 640 x 480 mode in a shot of the window's inside.
mode_colour() { shot_colour $(($1 * WIDTH / 640 + WIDTH / 1280)) $(($2 * HEIGHT / 480 + HEIGHT / 960)); }
shoot() { import -window "$window" "$work/shot.png" 2>/dev/null && eval "$(identify -format 'WIDTH=%w HEIGHT=%h' "$work/shot.png")"; }

NUVEKCFG= NUVEK_HEADLESS= SDL_VIDEODRIVER= NUVEK_SCRIPT= NUVEK_TRACE=1 "$bin/nuvek" "photo.$kind" >"$work/out.txt" 2>&1 &
program=$!
wait_for_window nuvek "$work/out.txt"
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key Return
# The photograph is at (160, 140): wait for its reduction to show there.
tries=0
until grep -q "command: Load image argument" "$work/out.txt" && shoot \
  && [ "$(mode_colour 450 320)" != "$(mode_colour 100 100)" ]; do
  tries=$((tries + 1)); [ $tries -gt 100 ] && fail "no photograph shown: $(cat "$work/out.txt")"; sleep 0.2
done
sleep 0.5
shoot || fail "no screenshot"
# Save as with the offered name, photo.pcx.
xdotool key alt+s
sleep 1
xdotool key Return
tries=0
until [ -s photo.pcx ] || [ -s PHOTO.PCX ]; do
  tries=$((tries + 1)); [ $tries -gt 100 ] && fail "nothing saved: $(cat "$work/out.txt")"; sleep 0.1
done
sleep 0.5
grep -q "error window" "$work/out.txt" && fail "an error window: $(cat "$work/out.txt")"
pcx=photo.pcx; [ -s "$pcx" ] || pcx=PHOTO.PCX
convert "$pcx" saved.png || fail "the saved PCX does not read"
for place in "0 0" "319 0" "0 199" "319 199" "160 100" "37 151" "250 20"; do
  set -- $place
  shown=$(mode_colour $((160 + $1)) $((140 + $2)))
  saved=$(shot_colour "$1" "$2" saved.png)
  # The display's colour registers hold 6 bits a channel: allow the step.
  near "$shown" $(echo "$saved" | tr , ' ') 4 || fail "pixel ($1, $2) shows $shown, the PCX holds $saved"
done
xdotool key alt+x
sleep 0.5
xdotool key Return 2>/dev/null
echo "passed"
