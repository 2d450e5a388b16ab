#!/bin/sh
# Start-up time of nuvek, headless: from the command until the About window
# is drawn (the trace line the program writes then), not counting the About
# window's own wait. Prints the best and the median of the runs in ms.
#   bench/app/startup.sh [build directory] [runs] [adapter id]
set -eu
build=$(cd "${1:-build}" && pwd)
runs=${2:-30}
mode=${3:-27}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
NUVEKCFG= "$build/bin/nvsetup" --mode "$mode" >/dev/null
printf 'key Enter\nkey Ctrl-X\n' >run.script
i=0
while [ $i -lt "$runs" ]; do
  start=$(date +%s%N)
  NUVEKCFG= NUVEK_HEADLESS=1 NUVEK_TRACE=1 NUVEK_SCRIPT=run.script "$build/bin/nuvek" 2>&1 >/dev/null |
    while read -r line; do
      if [ "$line" = "event: About window drawn" ]; then
        echo $(( ($(date +%s%N) - start) / 1000 ))
      fi
    done
  i=$((i + 1))
done | sort -n | awk -v mode="$mode" '{ t[NR] = $1 } END {
  printf "nuvek start-up until the About window is drawn (adapter %d): best %.1f ms, median %.1f ms over %d runs\n",
    mode, t[1] / 1000, t[int((NR + 1) / 2)] / 1000, NR }'
