#!/bin/sh
# Builds nuvekq and runs the main job on a picture it makes itself:
# a 1024 x 768 photograph-like TARGA reduced to 256 colours as a PCX file.
# Installs only what building needs; the tests are not built.
set -e
cd "$(dirname "$0")/.."
scripts/deps.sh build
cmake -S . -B build-demo -DCMAKE_BUILD_TYPE=Release -DNUVEK_TESTS=OFF -DNUVEK_BENCH=OFF >/dev/null
# Only the two programs the demo runs.
cmake --build build-demo -j"$(nproc)" --target nvsample nuvekq
mkdir -p demo
build-demo/bin/nvsample -w 1024 -h 768 demo/photo.tga
cd demo
../build-demo/bin/nuvekq /Z photo.tga
echo "The reduced picture is $(pwd)/PHOTO.PCX (from $(pwd)/photo.tga)."
