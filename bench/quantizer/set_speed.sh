#!/bin/sh
# Times nuvekq /Z on a set of photograph-like pictures made with nvsample:
# as separate runs one after another, as one run with one worker
# (NUVEK_JOBS=1), with 2, 4 and 8 workers and with every core, and with /S
# (one shared palette) on every core. Prints the speed-up over one worker
# and the speed-up per worker (goal: at least 0.6 up to 8 workers), and
# the time of /S against the set without it, both with the most workers
# tried (goal: at most 2).
#
#   bench/quantizer/set_speed.sh [BUILD_DIR] [COUNT]
#
# BUILD_DIR defaults to build (Release builds give the figures worth
# quoting); COUNT, the number of pictures, to 200. WIDTH and HEIGHT change
# the pictures (1920 x 1080), OPTIONS the options besides /Z, JOBS the
# worker counts tried (default "2 4 8" and the cores). The machine's load
# is printed before and after, since other work skews the figures.
set -e
cd "$(dirname "$0")/../.."
build=${1:-build}
count=${2:-200}
width=${WIDTH:-1920}
height=${HEIGHT:-1080}
options=${OPTIONS:-}
bin=$(cd "$build/bin" && pwd)
[ -x "$bin/nuvekq" ] && [ -x "$bin/nvsample" ] || { echo "build nuvekq and nvsample in $build first" >&2; exit 1; }
cores=$(nproc)
jobs=${JOBS:-"2 4 8 $cores"}

work=$(mktemp -d "${TMPDIR:-/tmp}/nuvekq-set-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
cd "$work"
export NUVEK= TGAEXT=
unset NUVEK_JOBS

echo "load before: $(uptime)"
echo "making $count pictures of $width x $height (24 bits) ..."
seq 1 "$count" | xargs -P "$cores" -n 1 sh -c \
    '"$0" -w "$1" -h "$2" -d 24 -s "$3" "$(printf "F%04d.TGA" "$3")" >/dev/null' \
    "$bin/nvsample" "$width" "$height"
set -- F*.TGA

now() { date +%s.%N; }
# timed COMMAND...: the wall time of one run, in seconds; the run must succeed.
timed() {
    start=$(now)
    "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
    end=$(now)
    echo "$start $end" | awk '{ printf "%.3f", $2 - $1 }'
}
separate() {
    for file in "$@"; do
        "$bin/nuvekq" /Z $options "$file" || return 1
    done
}

t_separate=$(timed separate "$@")
printf '%-40s %9.3f s\n' "$count separate runs" "$t_separate"
t_one=$(NUVEK_JOBS=1 timed "$bin/nuvekq" /Z $options "$@")
printf '%-40s %9.3f s\n' "one run, one worker (NUVEK_JOBS=1)" "$t_one"
cp F0001.PCX one.pcx
t_all=$t_one
j_all=1
for j in $jobs; do
    [ "$j" -le "$cores" ] || continue
    t=$(NUVEK_JOBS=$j timed "$bin/nuvekq" /Z $options "$@")
    echo "$t_one $t $j" | awk '{ s = $1 / $2; printf "%-40s %9.3f s  speed-up %5.2f, per worker %4.2f\n", \
        "one run, " $3 " workers", $2, s, s / $3 }'
    t_all=$t
    j_all=$j
done
cmp -s one.pcx F0001.PCX || { echo "the outputs of one worker and of many differ" >&2; exit 1; }
echo "$t_separate $t_one" | awk '{ printf "separate runs / one run of one worker: %.2f\n", $1 / $2 }'
t_shared=$(NUVEK_JOBS=$j_all timed "$bin/nuvekq" /Z /S $options "$@")
printf '%-40s %9.3f s\n' "one run, /S, $j_all workers" "$t_shared"
echo "$t_shared $t_all" | awk '{ printf "/S / without: %.2f (goal: at most 2)\n", $1 / $2 }'
echo "load after: $(uptime)"
