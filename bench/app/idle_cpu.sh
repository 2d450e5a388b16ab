#!/bin/sh
# CPU used by nuvek idle in its main loop, in a real window under Xvfb, after
# the About window has gone. Prints the share of one core.
#   bench/app/idle_cpu.sh [build directory] [seconds] [adapter id]
set -eu
build=$(cd "${1:-build}" && pwd)
seconds=${2:-10}
mode=${3:-27}
number=$(( $$ % 400 + 520 ))
export DISPLAY=":$number"
Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
work=$(mktemp -d)
program=""
trap 'kill $program $xvfb 2>/dev/null; rm -rf "$work"' EXIT
until xdotool getdisplaygeometry >/dev/null 2>&1; do sleep 0.1; done
cd "$work"
NUVEKCFG= "$build/bin/nvsetup" --mode "$mode" >/dev/null
NUVEKCFG= NUVEK_HEADLESS= SDL_VIDEODRIVER= NUVEK_SCRIPT= "$build/bin/nuvek" >out.txt 2>&1 &
program=$!
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
sleep 4 # the window is up and the About window's two seconds are over
kill -0 "$program" 2>/dev/null || { echo "nuvek ended early"; cat out.txt; exit 1; }
before=$(ticks "$program")
sleep "$seconds"
after=$(ticks "$program")
hz=$(getconf CLK_TCK)
echo "nuvek idle in the main loop (adapter $mode): $(echo "$before $after $hz $seconds" |
  awk '{ printf "%.2f", 100 * ($2 - $1) / $3 / $4 }') % of a core"
