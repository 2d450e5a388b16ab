#!/bin/sh
# Builds the suite with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test (then each test program again, shuffled and repeated),
# builds the browser version and runs its tests (scripts/web.sh test),
# runs clang-tidy over the tree with the checks of
# .clang-tidy, then fuzzes the decoders for a bounded time.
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
# Every test program once more in one process, its tests shuffled and twice.
ASAN_OPTIONS=detect_leaks=1 scripts/shuffled_tests.sh build-asan
# The browser build: the engine and format suites as WebAssembly under Node,
# and the page in headless Chromium.
scripts/web.sh test
# clang-tidy over the tree's own sources (a configure of their own gives it
# clang's view of the compile commands).
CC=clang CXX=clang++ cmake -S . -B build-tidy -DNUVEK_BENCH=ON >/dev/null
root=$(pwd)
tree="^$root/(app|bench|capture|engine|formats|graphics|palette|platform|tests|tools|ui|vmm)/"
if ! run-clang-tidy -p build-tidy -j"$(nproc)" -quiet -header-filter="$tree" "$tree" >build-tidy/tidy.log 2>&1; then
  sed 's/\x1b\[[0-9;]*m//g' build-tidy/tidy.log | grep -E '(warning|error):' | sort -u
  echo "clang-tidy found faults (build-tidy/tidy.log)"
  exit 1
fi
echo "clang-tidy: no findings"
[ "$quick" = yes ] && exit 0
# The decoders' fuzz harnesses, each for a bounded time.
scripts/fuzz.sh
