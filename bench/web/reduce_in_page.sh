#!/bin/sh
# nuvek's reduction of a 3840 x 2160 photograph in the page (headless
# Chromium) against the native program (a Release build, say):
#   bench/web/reduce_in_page.sh [NATIVE_BUILD_DIR] [RUNS]
# Needs the page and the browser test's puppeteer-core: run
# scripts/web.sh test once first. PROFILE=FILE.cpuprofile adds a profiled
# run of the page and prints where its time went; the page names its own
# functions there when built with WEB_PROFILING=1 scripts/web.sh.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
native=$(cd "${1:-build}" && pwd)
runs=${2:-5}
modules=$root/build-web/browser-test/node_modules
[ -f "$root/build-web/nuvek.wasm" ] && [ -d "$modules/puppeteer-core" ] ||
  { echo "run scripts/web.sh test first (the page and puppeteer-core)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$native/bin/nvsample" -w 3840 -h 2160 "$work/PHOTO4K.TGA" >/dev/null
NODE_PATH=$modules node "$root/bench/web/reduce_in_page.js" "$work/PHOTO4K.TGA" "$native/bin" "$root/build-web" "$runs" ${PROFILE:+"$PROFILE"}
