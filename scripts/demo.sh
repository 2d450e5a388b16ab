#!/bin/sh
# Builds nuvekq and runs the main job on a picture it makes itself:
# a 1024 x 768 photograph-like TARGA reduced to 256 colours as a PCX file.
set -e
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
# Only the two programs the demo runs.
cmake --build build -j"$(nproc)" --target nvsample nuvekq
mkdir -p demo
build/bin/nvsample -w 1024 -h 768 demo/photo.tga
cd demo
../build/bin/nuvekq /Z photo.tga
