#!/bin/bash
# Times nuvekq /Z end to end (read a TARGA picture, reduce it to 256 colours,
# write a PCX file) against ImageMagick and, when given, the floor program,
# on the same 3840 x 2160 picture, and measures the PSNR of each method
# against the picture.
#
#   bench/nuvekq_vs_peers.sh [BUILD_DIR] [FLOOR_PROGRAM]
#
# BUILD_DIR defaults to build (Release builds give the figures worth
# quoting). FLOOR_PROGRAM is run as `FLOOR_PROGRAM in.tga out.pcx`; it
# defaults to the build's bench/nvfloor when that exists.
# RUNS (default 5) sets how many runs each timing takes its best of;
# WIDTH and HEIGHT change the picture.
set -e
# shellcheck source=bench/peers_common.sh
. "$(dirname "$0")/peers_common.sh"
psnr_format='%s\n' # the figures as compare gives them
cd "$(dirname "$0")/.."
build=${1:-build}
floor=${2:-}
[ -n "$floor" ] || [ ! -x "$build/bench/nvfloor" ] || floor=$build/bench/nvfloor
runs=${RUNS:-5}
width=${WIDTH:-3840}
height=${HEIGHT:-2160}
bin=$(cd "$build/bin" && pwd)
[ -x "$bin/nuvekq" ] && [ -x "$bin/nvsample" ] || { echo "build nuvekq and nvsample in $build first" >&2; exit 1; }
need_tools convert compare
[ -z "$floor" ] || floor=$(cd "$(dirname "$floor")" && pwd)/$(basename "$floor")

work=$(mktemp -d "${TMPDIR:-/tmp}/nuvekq-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
cd "$work"
"$bin/nvsample" -w "$width" -h "$height" -d 24 -s 1 pic.tga

export NUVEK= TGAEXT=
echo "picture: ${width} x ${height}, 24 bits, $(ls -l pic.tga | awk '{ print $5 }') bytes; best of $runs runs"
t_nuvekq=$(best "$bin/nuvekq" /Z pic)
t_magick=$(best convert pic.tga -dither None -colors 256 magick.pcx)
printf '%-34s %8.3f s\n' "nuvekq /Z (popularity)" "$t_nuvekq"
printf '%-34s %8.3f s\n' "convert -dither None -colors 256" "$t_magick"
# ImageMagick runs on every core; nuvekq on one.
t_magick1=$(MAGICK_THREAD_LIMIT=1 best convert pic.tga -dither None -colors 256 magick1.pcx)
printf '%-34s %8.3f s\n' "  the same on one thread" "$t_magick1"
if [ -n "$floor" ]; then
    t_floor=$(best "$floor" pic.tga floor.pcx)
    printf '%-34s %8.3f s\n' "floor program" "$t_floor"
    echo "$t_nuvekq $t_floor" | awk '{ printf "nuvekq / floor: %.2f (goal: at most 1.5)\n", $1 / $2 }'
fi
echo "$t_magick $t_nuvekq" | awk '{ printf "ImageMagick / nuvekq: %.1f times (goal: at least 10)\n", $1 / $2 }'

echo "PSNR against the picture (dB):"
for method in /Ap /Am /Ab; do
    "$bin/nuvekq" /Z "$method" pic >/dev/null
    printf '  nuvekq %-4s %s\n' "$method" "$(psnr pic.tga PIC.PCX)"
done
printf '  %-11s %s\n' "ImageMagick" "$(psnr pic.tga magick.pcx)"
for method in /Ap /Am /Ab; do
    printf '%-34s %8.3f s\n' "nuvekq /Z $method" "$(best "$bin/nuvekq" /Z "$method" pic)"
done
