#!/bin/sh
# Builds nuvek and starts it on a picture it makes itself: nvsetup writes a
# configuration in demo/ (the 1024 x 768 x 256 mode, Fine Colours on), nvsample makes a
# 1024 x 768 photograph-like TARGA there, and nuvek opens it in a window.
# Without a display nuvek runs headless from a short script that saves the
# reduced photograph and leaves. Installs only what building and the window
# need; the tests are not built.
set -e
cd "$(dirname "$0")/.."
scripts/deps.sh build
cmake -S . -B build-demo -DCMAKE_BUILD_TYPE=Release -DNUVEK_TESTS=OFF -DNUVEK_BENCH=OFF >/dev/null
# Only the programs the demo runs.
cmake --build build-demo -j"$(nproc)" --target nvsetup nvsample nuvek
mkdir -p demo
cd demo
NUVEKCFG= ../build-demo/bin/nvsetup --mode 27 --load-dir . --save-dir . --fine 1
../build-demo/bin/nvsample -w 1024 -h 768 photo.tga
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  # Without a display a script plays the user: it closes the About window,
  # takes a picture of the screen with the reduced photograph, saves it as
  # PCX under the offered name and leaves.
  echo "No display: nuvek runs headless from demo/demo.script."
  printf 'key Enter\nwait 100\nkey Home\nsnapshot shot.png\nkey Alt-S\nkey Enter\nkey Alt-X\n' > demo.script
  export NUVEK_HEADLESS=1 NUVEK_SCRIPT=demo.script
  rm -f shot.png photo.pcx
  NUVEKCFG= ../build-demo/bin/nuvek photo.tga
  [ -s shot.png ] && [ -s photo.pcx ] || { echo "demo: no screen picture or saved PCX" >&2; exit 1; }
  echo "The screen is in demo/shot.png, the reduced photograph in demo/photo.pcx."
  exit 0
fi
NUVEKCFG= ../build-demo/bin/nuvek photo.tga
