# shellcheck shell=bash disable=SC2154 # runs and work are the sourcing script's
# Helpers of the bench scripts that set our programs beside their peers,
# sourced by them. They read the script's `runs` (how many runs a timing
# takes its best of) and `work` (its scratch directory) when called. psnr
# prints two decimals unless the script sets psnr_format ('%s\n': the figure
# as compare gives it).

# need_tools TOOL...: stops the script when a tool is not on PATH.
need_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "missing $tool (scripts/deps.sh installs it)" >&2; exit 1; }
    done
}

# best COMMAND...: the shortest wall time of $runs runs, in seconds.
best() {
    local best_time="" start end
    for _ in $(seq "$runs"); do
        start=$(date +%s.%N)
        "$@" >/dev/null 2>&1
        end=$(date +%s.%N)
        best_time=$(awk -v a="$start" -v b="$end" -v t="${best_time:-999999}" 'BEGIN { d = b - a; printf "%.4f", d < t ? d : t }')
    done
    echo "$best_time"
}

# psnr REFERENCE RESULT: the PSNR of the result against the reference, in dB.
# compare exits 1 when the images differ, which they do.
psnr() {
    { compare -metric PSNR "$1" "$2" null: 2>&1 || true; } | awk -v f="${psnr_format:-%.2f}" '{ printf f, $1 }'
}

# blurred_psnr BLURRED_REFERENCE RESULT: the same after a Gaussian blur of
# sigma 1 on the result (the reference comes blurred), what the eye sees of a
# dithered result; the blurred result is left in $work.
blurred_psnr() {
    convert "$2" -gaussian-blur 0x1 "$work/blur.png"
    psnr "$1" "$work/blur.png"
}
