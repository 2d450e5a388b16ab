#!/bin/sh
# CPU used by programs that wait for input in a real window (under Xvfb):
# nuvekq waiting for its key after the picture, nvidle (built with the
# tests) polling keyboard and mouse like the menus' event loop, and nvmenu
# waiting in the menus' event call. Prints the share of one core.
#   bench/devices/idle_cpu.sh [build directory] [seconds]
set -eu
build=$(cd "${1:-build}" && pwd)
seconds=${2:-10}
# shellcheck source=bench/idle_common.sh
. "$(dirname "$0")/../idle_common.sh"
start_xvfb 500
work=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
wait_for_display
"$build/bin/nvsample" -w 640 -h 480 -d 24 "$work/pic.tga" >/dev/null

measure() { # name, pid
  sleep 2 # settle: the window is up and the program waits
  kill -0 "$2" 2>/dev/null || { echo "$1: ended early"; cat "$work/out.txt" 2>/dev/null; return; }
  echo "$1: $(core_share "$2" "$seconds") % of a core"
  kill "$2" 2>/dev/null || true
  wait "$2" 2>/dev/null || true
}

(cd "$work" && NUVEK= exec "$build/bin/nuvekq" /Vo pic >"$work/out.txt" 2>&1) &
measure "nuvekq waiting for its key" $!
"$build/tests/nvidle" 8 >/dev/null 2>&1 &
measure "event loop polling keyboard and mouse (Orchid 640 x 480)" $!
"$build/tests/nvmenu" 8 >/dev/null 2>&1 &
measure "menus' event call waiting, bar drawn (nvmenu, Orchid 640 x 480)" $!
"$build/tests/nvmenu" 27 >/dev/null 2>&1 &
measure "menus' event call waiting, bar drawn (nvmenu, Tseng 1024 x 768)" $!
