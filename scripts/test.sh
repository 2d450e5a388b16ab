#!/bin/sh
# Builds the suite with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test, then fuzzes the decoders for a bounded time.
#   scripts/test.sh --quick   the same without the fuzzing, for a
#                             developer's loop
set -e
quick=no
case "$1" in
  "") ;;
  --quick) quick=yes ;;
  *) echo "usage: scripts/test.sh [--quick]" >&2; exit 2 ;;
esac
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNUVEK_SANITIZE=ON -DNUVEK_BENCH=OFF >/dev/null
cmake --build build-asan -j"$(nproc)"
cd build-asan
ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j"$(nproc)" --timeout 600
cd ..
[ "$quick" = yes ] && exit 0
# The decoders' fuzz harnesses, each for a bounded time.
scripts/fuzz.sh
