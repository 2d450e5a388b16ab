#!/bin/sh
# Builds the suite with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test.
set -e
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNUVEK_SANITIZE=ON -DNUVEK_BENCH=OFF >/dev/null
cmake --build build-asan -j"$(nproc)"
cd build-asan
ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j"$(nproc)" --timeout 600
cd ..
# The decoders' fuzz harnesses, each for a bounded time.
scripts/fuzz.sh
