#!/bin/sh
# Side by side: tgafit against ImageMagick's box filter, scaling the same
# 3840 x 2160 24-bit picture to 1920 x 1080. Prints the best of several runs
# of each and the ratio.
#
#   bench/scaler/tgafit_vs_convert.sh [build directory] [runs]
set -e
build=${1:-build}
runs=${2:-5}
bin=$(cd "$build/bin" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin/nvsample" -w 3840 -h 2160 -d 24 "$work/big.tga"

best() {
    best_time=
    i=0
    while [ $i -lt "$runs" ]; do
        start=$(date +%s%N)
        "$@" >/dev/null
        end=$(date +%s%N)
        t=$(( (end - start) / 1000000 ))
        if [ -z "$best_time" ] || [ $t -lt "$best_time" ]; then best_time=$t; fi
        i=$((i + 1))
    done
    echo "$best_time"
}

ours=$(best "$bin/tgafit" "$work/big.tga" "$work/ours.tga" 1920 1080)
peer=$(best convert "$work/big.tga" -filter Box -resize '1920x1080!' "$work/peer.tga")
echo "tgafit  3840x2160 -> 1920x1080: ${ours} ms (best of $runs)"
echo "convert -filter Box -resize:     ${peer} ms (best of $runs)"
awk -v a="$ours" -v b="$peer" 'BEGIN { if (a < 1) a = 1; printf "convert / tgafit = %.1f\n", b / a }'
