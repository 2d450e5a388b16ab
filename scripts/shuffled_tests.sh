#!/bin/sh
# Runs every GoogleTest program of a build once more, each in one process
# with its tests shuffled and run twice, so that a test that only passes
# after another (or leaves something behind for the next) fails here,
# although ctest, which starts a process for each test, passes it.
#   scripts/shuffled_tests.sh BUILD_DIR [JOBS]
# A failing program's output is kept in BUILD_DIR/shuffled/NAME.log; its
# first line gives the seed, for --gtest_random_seed to run the same order.
set -e
[ $# -ge 1 ] || { echo "usage: scripts/shuffled_tests.sh BUILD_DIR [JOBS]" >&2; exit 2; }
build=$(cd "$1" && pwd)
jobs=${2:-$(nproc)}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
logs="$build/shuffled"
rm -rf "$logs"
mkdir -p "$logs"
# The test programs are the executables in tests/ built with GoogleTest's
# main (the helpers beside them are not).
programs=$(for f in "$build"/tests/*; do
  [ -f "$f" ] && [ -x "$f" ] && grep -q -a -e --gtest_shuffle "$f" && echo "$f"
done)
[ -n "$programs" ] || { echo "no test programs in $build/tests" >&2; exit 1; }
export NUVEK_BIN="$build/bin" NUVEK_SOURCE="$source_dir"
cd "$build"
# Each program prints "ok NAME" or "FAILED NAME".
echo "$programs" | xargs -P "$jobs" -I{} sh -c '
  name=$(basename "$1")
  if "$1" --gtest_shuffle --gtest_repeat=2 >"$2/$name.log" 2>&1; then
    echo "ok $name"
  else
    echo "FAILED $name"
  fi' sh {} "$logs" >"$logs/summary"
sort "$logs/summary"
if grep -q '^FAILED' "$logs/summary"; then
  for name in $(sed -n 's/^FAILED //p' "$logs/summary"); do
    echo "== $name ($logs/$name.log)"
    grep -E '^(Note: Randomizing|\[  FAILED  \])' "$logs/$name.log" | sort -u | head -20
  done
  echo "shuffled, repeated run: failures"
  exit 1
fi
echo "shuffled, repeated run: every program passed"
