#!/bin/sh
# CPU used by nuvek idle in its main loop, in a real window under Xvfb, after
# the About window has gone. Prints the share of one core.
#   bench/app/idle_cpu.sh [build directory] [seconds] [adapter id]
set -eu
build=$(cd "${1:-build}" && pwd)
seconds=${2:-10}
mode=${3:-27}
# shellcheck source=bench/idle_common.sh
. "$(dirname "$0")/../idle_common.sh"
start_xvfb 520
work=$(mktemp -d)
program=""
trap 'kill $program $xvfb 2>/dev/null; rm -rf "$work"' EXIT
wait_for_display
cd "$work"
NUVEKCFG= "$build/bin/nvsetup" --mode "$mode" >/dev/null
NUVEKCFG= NUVEK_HEADLESS= SDL_VIDEODRIVER= NUVEK_SCRIPT= "$build/bin/nuvek" >out.txt 2>&1 &
program=$!
sleep 4 # the window is up and the About window's two seconds are over
kill -0 "$program" 2>/dev/null || { echo "nuvek ended early"; cat out.txt; exit 1; }
echo "nuvek idle in the main loop (adapter $mode): $(core_share "$program" "$seconds") % of a core"
