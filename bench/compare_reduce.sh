#!/bin/bash
# Runs one true-colour picture through our reduction to 256 colours and,
# side by side, through ImageMagick, netpbm, pngquant and the floor program,
# printing each run's best wall time of RUNS (default 3), its ratio to ours
# and to the floor, and the PSNR of the result against the original (for
# dithered results also after a Gaussian blur of sigma 1 on both images).
#
#   bench/compare_reduce.sh [BUILD_DIR] [PICTURE.tga]
#   PICTURE defaults to a 3840 x 2160 picture: SOURCE=plasma (default) makes
#   ImageMagick's plasma:fractal with a fixed seed, SOURCE=sample nvsample's.
set -euo pipefail

build=${1:-build}
picture=${2:-}
runs=${RUNS:-3}
source_kind=${SOURCE:-plasma}
# shellcheck source=bench/peers_common.sh
. "$(dirname "$0")/peers_common.sh"
psnr_format='%s\n' # the figures as compare gives them
need_tools convert compare tgatoppm pnmcolormap pnmremap pngquant
for program in "$build/bench/nvreduce" "$build/bench/nvfloor" "$build/bin/nvsample"; do
  [ -x "$program" ] || { echo "missing $program: build with -DNUVEK_BENCH=ON" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The picture reaches every program in a form whose row order is not in
# doubt: the TARGA file for ours, as netpbm reads it, and the same pixels as
# PPM for ImageMagick and netpbm and as PNG for pngquant (made beforehand, not
# timed). ImageMagick's own TARGA coder disagrees with netpbm's about the row
# order of bottom-up files, so it is given the PPM.
if [ -z "$picture" ]; then
  picture=$work/in.tga
  if [ "$source_kind" = sample ]; then
    "$build/bin/nvsample" -w 3840 -h 2160 -d 24 -s 7 "$picture"
  else
    convert -seed 7 -size 3840x2160 plasma:fractal -blur 0x1 -depth 8 "$work/in.ppm"
    ppmtotga -rgb -norle "$work/in.ppm" >"$picture" 2>/dev/null
  fi
fi
tgatoppm "$picture" >"$work/in.ppm" 2>/dev/null
convert "$work/in.ppm" "$work/ref.png"
convert "$work/ref.png" -gaussian-blur 0x1 "$work/ref_blur.png"
cores=$(nproc)

netpbm_reduce() { # netpbm_reduce OUTPUT -floyd|-nofloyd
  pnmcolormap 256 "$work/in.ppm" >"$work/map.ppm"
  pnmremap -mapfile="$work/map.ppm" "$2" "$work/in.ppm" >"$1"
}

declare -A seconds result dithered
run() { # run NAME DITHERED OUTPUT COMMAND...
  local name=$1 is_dithered=$2 output=$3
  shift 3
  seconds[$name]=$(best "$@")
  echo "$name: ${seconds[$name]} s" >&2
  result[$name]=$output
  dithered[$name]=$is_dithered
}

run floor 0 "$work/floor.pcx" "$build/bench/nvfloor" "$picture" "$work/floor.pcx"
run ours 0 "$work/ours.pcx" "$build/bench/nvreduce" -m 1 -d 0 "$picture" "$work/ours.pcx"
run ours_fs 1 "$work/ours_fs.pcx" "$build/bench/nvreduce" -m 1 -d 2 "$picture" "$work/ours_fs.pcx"
run imagemagick 0 "$work/im.pcx" convert "$work/in.ppm" -dither None -colors 256 "$work/im.pcx"
run imagemagick_fs 1 "$work/im_fs.pcx" convert "$work/in.ppm" -dither FloydSteinberg -colors 256 "$work/im_fs.pcx"
# pnmcolormap takes a minute or more on a large photograph: one run each.
peer_runs=$runs; runs=1
run netpbm 0 "$work/netpbm.ppm" netpbm_reduce "$work/netpbm.ppm" -nofloyd
run netpbm_fs 1 "$work/netpbm_fs.ppm" netpbm_reduce "$work/netpbm_fs.ppm" -floyd
runs=$peer_runs
run pngquant 0 "$work/pq.png" pngquant --force --nofs --output "$work/pq.png" 256 "$work/ref.png"
run pngquant_fs 1 "$work/pq_fs.png" pngquant --force --floyd=1 --output "$work/pq_fs.png" 256 "$work/ref.png"

echo "picture: $(identify -format '%wx%h, %k colours' "$picture"), $cores cores, best of $runs runs"
printf '%-16s %9s %9s %9s %9s %12s\n' run seconds "/ours" "/floor" PSNR "blurred PSNR"
for name in floor ours ours_fs imagemagick imagemagick_fs netpbm netpbm_fs pngquant pngquant_fs; do
  base=ours
  if [ "${dithered[$name]}" = 1 ]; then base=ours_fs; fi
  ratio=$(awk -v a="${seconds[$name]}" -v b="${seconds[$base]}" 'BEGIN { print a / b }')
  to_floor=$(awk -v a="${seconds[$name]}" -v b="${seconds[floor]}" 'BEGIN { print a / b }')
  quality=$(psnr "$work/ref.png" "${result[$name]}")
  blurred="-"
  if [ "${dithered[$name]}" = 1 ]; then blurred=$(blurred_psnr "$work/ref_blur.png" "${result[$name]}"); fi
  printf '%-16s %9.3f %9.2f %9.2f %9s %12s\n' "$name" "${seconds[$name]}" "$ratio" "$to_floor" "$quality" "$blurred"
done
echo "(/ours: time over our run of the same kind, plain or dithered; netpbm timed once;"
echo " ImageMagick and netpbm read a PPM and pngquant a PNG of the same pixels, made beforehand)"
