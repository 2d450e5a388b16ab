#!/bin/bash
# Fine Colours beside the peers on photographs of several kinds, taken from
# Debian's plasma-workspace-wallpapers (fetched with apt-get download and
# unpacked with dpkg-deb -x into a cache directory), reduced to 256 colours:
#   nvreduce          the described reduction (median cut), for reference
#   nvreduce -f       Fine Colours (median cut), no dither and Floyd-Steinberg
#   nuvekq /Z, /Z /R  the batch quantizer without and with /R (Fine Colours)
#   convert           ImageMagick, +dither -colors 256 and -dither FloydSteinberg
#                     (+dither must come first: after -colors it still dithers
#                     in ImageMagick 6)
#   pngquant          --nofs and its dithered default
# Per picture and program: the best wall time of RUNS (default 3) and its
# ratio to pngquant --nofs, the PSNR against the picture (dithered results
# also after a Gaussian blur of sigma 1 on both, what the eye sees), and the
# mean shift of each channel (result's mean minus the picture's).
# Then nuvek's own Load image of a 3840 x 2160 photograph (read, reduced with
# Fine Colours, displayed; app_bench's FineColorsLoadReduceDisplay)
# beside pngquant --nofs on the same PNG, both timed in this run.
#
#   bench/fine_colors_vs_peers.sh [BUILD_DIR]
#
# BUILD_DIR is a build with -DNUVEK_BENCH=ON (Release for figures worth
# quoting). PHOTOS names the wallpapers (default below), WALLPAPERS the cache.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${RUNS:-3}
photos=${PHOTOS:-Autumn BytheWater ColorfulCups DarkestHour EveningGlow FallenLeaf Kite Path}
cache=${WALLPAPERS:-${TMPDIR:-/tmp}/nuvek-wallpapers}
# shellcheck source=bench/peers_common.sh
. "$(dirname "$0")/peers_common.sh"
need_tools convert compare identify pngquant ppmtotga tgatoppm apt-get dpkg-deb
for program in bin/nuvekq bench/nvreduce bench/app_bench; do
    [ -x "$build/$program" ] || { echo "missing $build/$program: build with -DNUVEK_BENCH=ON" >&2; exit 1; }
done

mkdir -p "$cache"
if [ ! -d "$cache/usr/share/wallpapers" ]; then
    (cd "$cache" && apt-get download plasma-workspace-wallpapers >/dev/null &&
        dpkg-deb -x plasma-workspace-wallpapers_*.deb .)
fi
wallpaper() { # the largest JPEG of a wallpaper
    local dir=$cache/usr/share/wallpapers/$1/contents/images
    find "$dir" -maxdepth 1 -type f -name '*.jpg' -printf '%s %p\n' | sort -n | tail -1 | cut -d' ' -f2-
}

work=$(mktemp -d "${TMPDIR:-/tmp}/fine-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
cd "$work"
export NUVEK= TGAEXT=

means() { convert "$1" -format '%[fx:255*mean.r] %[fx:255*mean.g] %[fx:255*mean.b]' info:; }

# One line per result; the figures also go to results.txt for the summary.
: >results.txt
printf '%-13s %-24s %8s %7s %7s %7s %s\n' picture program seconds "/pq" PSNR blurred "shift R G B"
row() { # row PICTURE NAME SECONDS RESULT DITHERED PNGQUANT_SECONDS
    local blurred="" p shift
    p=$(psnr ref.ppm "$4")
    [ "$5" = 1 ] && blurred=$(blurred_psnr ref_blur.png "$4")
    shift=$(means "$4" | awk -v r="$ref_means" 'BEGIN { split(r, m, " ") } { printf "%+.2f %+.2f %+.2f", $1 - m[1], $2 - m[2], $3 - m[3] }')
    printf '%-13s %-24s %8s %7.3f %7s %7s %s\n' "$1" "$2" "$3" "$(awk -v a="$3" -v b="$6" 'BEGIN { print a / b }')" \
        "$p" "${blurred:--}" "$shift"
    echo "$1|$2|$3|$6|$p|${blurred:--}|$shift" >>results.txt
}

for name in $photos; do
    source=$(wallpaper "$name")
    [ -n "$source" ] || { echo "no picture $name in the package" >&2; continue; }
    # The same pixels for everyone, in forms whose row order is not in doubt
    # (made beforehand, not timed).
    convert "$source" -depth 8 -strip in.ppm
    ppmtotga -rgb -norle in.ppm >PIC.TGA 2>/dev/null
    tgatoppm PIC.TGA >ref.ppm 2>/dev/null
    convert ref.ppm ref.png
    convert ref.ppm -gaussian-blur 0x1 ref_blur.png
    ref_means=$(means ref.ppm)
    label="$name"
    tq=$(best pngquant --nofs -f -o quant.png 256 ref.png)
    t=$(best "$build/bench/nvreduce" PIC.TGA described.pcx)
    row "$label" "nvreduce (described)" "$t" described.pcx 0 "$tq"
    t=$(best "$build/bench/nvreduce" -f PIC.TGA fine.pcx)
    row "$label" "nvreduce -f" "$t" fine.pcx 0 "$tq"
    t=$(best "$build/bench/nvreduce" -f -d 2 PIC.TGA fine_fs.pcx)
    row "$label" "nvreduce -f -d 2 (FS)" "$t" fine_fs.pcx 1 "$tq"
    t=$(best "$build/bin/nuvekq" /Z PIC)
    cp PIC.PCX nuvekq.pcx
    row "$label" "nuvekq /Z" "$t" nuvekq.pcx 0 "$tq"
    t=$(best "$build/bin/nuvekq" /Z /R PIC)
    row "$label" "nuvekq /Z /R" "$t" PIC.PCX 0 "$tq"
    t=$(best convert ref.ppm +dither -colors 256 magick.png)
    row "$label" "convert +dither" "$t" magick.png 0 "$tq"
    t=$(best convert ref.ppm -dither FloydSteinberg -colors 256 magick_fs.png)
    row "$label" "convert -dither FS" "$t" magick_fs.png 1 "$tq"
    row "$label" "pngquant --nofs" "$tq" quant.png 0 "$tq"
    t=$(best pngquant -f -o quant_fs.png 256 ref.png)
    row "$label" "pngquant (dithered)" "$t" quant_fs.png 1 "$tq"
done

echo
echo "Averages over the pictures:"
awk -F'|' '{ n[$2]++; p[$2] += $5; if ($6 != "-") { b[$2] += $6; nb[$2]++ }
             split($7, s, " "); for (i = 1; i <= 3; i++) { d = s[i] < 0 ? -s[i] : s[i]; if (d > w[$2]) w[$2] = d } }
           END { for (k in n) printf "  %-24s PSNR %6.2f  blurred %6s  largest |shift| %.2f\n", k, p[k] / n[k],
                                     nb[k] ? sprintf("%.2f", b[k] / nb[k]) : "-", w[k] }' results.txt | sort
awk -F'|' '$2 == "nvreduce -f" { f[$1] = $5 } $2 == "pngquant --nofs" { q[$1] = $5 }
           END { worst = 99; for (k in f) { d = f[k] - q[k]; if (d < worst) { worst = d; at = k } }
                 printf "Fine Colours minus pngquant --nofs, worst picture: %+.2f dB (%s)\n", worst, at }' results.txt

# nuvek's load + reduce + display of a 3840 x 2160 photograph with Fine
# Colours, beside pngquant --nofs on the same PNG.
first=${photos%% *}
convert "$(wallpaper "$first")" -resize '3840x2160!' -depth 8 -strip big.ppm
ppmtotga -rgb -norle big.ppm >BIG.TGA 2>/dev/null
tgatoppm BIG.TGA | convert - big.png
tq=$(best pngquant --nofs -f -o big_quant.png 256 big.png)
NUVEK_BENCH_PHOTO=$work/big.png "$build/bench/app_bench" --benchmark_filter='FineColorsLoadReduceDisplay' \
    --benchmark_repetitions="$runs" --benchmark_format=csv 2>/dev/null >nuvek.csv || true
for fine in 0 1; do
    ms=$(awk -F, -v k="\"FineColorsLoadReduceDisplay/$fine/real_time\"" '$1 == k { if (m == "" || $4 < m) m = $4 } END { print m }' nuvek.csv)
    printf 'nuvek Load image of %s at 3840 x 2160 (PNG), Fine Colours %s: %s ms; pngquant --nofs: %.0f ms; ratio %s\n' \
        "$first" "$([ $fine = 1 ] && echo on || echo off)" "${ms:-?}" "$(awk -v t="$tq" 'BEGIN { print t * 1000 }')" \
        "$(awk -v a="${ms:-0}" -v t="$tq" 'BEGIN { printf "%.3f", a / (t * 1000) }')"
done
