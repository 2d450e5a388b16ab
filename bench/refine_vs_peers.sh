#!/bin/bash
# Side by side on photograph-like pictures at 3840 x 2160 and 1920 x 1080:
# nuvekq /Z, /Z /Am, /Z /R and /Z /Am /R against ImageMagick (-colors 256
# without dithering and with Floyd-Steinberg) and pngquant (--nofs and its
# dithered default). Each run's best wall time of RUNS (default 3) and the
# PSNR of its result against the picture; dithered results also get the PSNR
# after a Gaussian blur of sigma 1 on both images, which is what the eye sees.
#
#   bench/refine_vs_peers.sh [BUILD_DIR]
#
# The pictures come from nvsample (seeds SEEDS, default "1 7"): no real
# photographs are bundled. Release builds give the figures worth quoting.
set -euo pipefail
build=${1:-build}
runs=${RUNS:-3}
seeds=${SEEDS:-1 7}
# shellcheck source=bench/peers_common.sh
. "$(dirname "$0")/peers_common.sh"
need_tools convert compare tgatoppm pngquant
bin=$(cd "$build/bin" && pwd)
[ -x "$bin/nuvekq" ] && [ -x "$bin/nvsample" ] || { echo "build nuvekq and nvsample in $build first" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/refine-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
cd "$work"
export NUVEK= TGAEXT=

printf '%-10s %-4s %-34s %9s %8s %8s\n' picture seed program seconds PSNR blurred
for size in 3840x2160 1920x1080; do
    for seed in $seeds; do
        "$bin/nvsample" -w "${size%x*}" -h "${size#*x}" -d 24 -s "$seed" pic.tga
        # The same pixels for every peer, in forms whose row order is not in
        # doubt (made beforehand, not timed).
        tgatoppm pic.tga >ref.ppm 2>/dev/null
        convert ref.ppm ref.png
        convert ref.ppm -gaussian-blur 0x1 ref_blur.png
        row() { # row NAME SECONDS RESULT DITHERED
            local blurred=""
            [ "$4" = 1 ] && blurred=$(blurred_psnr ref_blur.png "$3")
            printf '%-10s %-4s %-34s %9s %8s %8s\n' "$size" "$seed" "$1" "$2" "$(psnr ref.ppm "$3")" "$blurred"
        }
        for options in "" "/Am" "/R" "/Am /R"; do
            # shellcheck disable=SC2086
            t=$(best "$bin/nuvekq" /Z $options pic)
            # shellcheck disable=SC2086
            "$bin/nuvekq" /Z $options pic >/dev/null
            row "nuvekq /Z $options" "$t" PIC.PCX 0
        done
        t=$(best convert ref.ppm -dither None -colors 256 magick.png)
        row "convert -dither None -colors 256" "$t" magick.png 0
        t=$(best convert ref.ppm -dither FloydSteinberg -colors 256 magick_fs.png)
        row "convert -dither FS -colors 256" "$t" magick_fs.png 1
        t=$(best pngquant --nofs -f -o quant.png 256 ref.png)
        row "pngquant --nofs 256" "$t" quant.png 0
        t=$(best pngquant -f -o quant_fs.png 256 ref.png)
        row "pngquant 256" "$t" quant_fs.png 1
    done
done
