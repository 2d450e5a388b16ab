#!/bin/sh
# Builds nuvek and starts it on a picture it makes itself: nvsetup writes a
# configuration in demo/ (the 1024 x 768 x 256 mode), nvsample makes a
# 1024 x 768 photograph-like TARGA there, and nuvek opens it in a window.
# Without a display nuvek runs headless and, with nothing to answer it,
# ends on its own. Installs only what building and the window need; the
# tests are not built.
set -e
cd "$(dirname "$0")/.."
scripts/deps.sh build
cmake -S . -B build-demo -DCMAKE_BUILD_TYPE=Release -DNUVEK_TESTS=OFF -DNUVEK_BENCH=OFF >/dev/null
# Only the programs the demo runs.
cmake --build build-demo -j"$(nproc)" --target nvsetup nvsample nuvek
mkdir -p demo
cd demo
NUVEKCFG= ../build-demo/bin/nvsetup --mode 27 --load-dir . --save-dir .
../build-demo/bin/nvsample -w 1024 -h 768 photo.tga
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: nuvek runs headless and ends by itself."
  export NUVEK_HEADLESS=1
fi
NUVEKCFG= ../build-demo/bin/nuvek photo.tga
