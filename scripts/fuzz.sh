#!/bin/sh
# Builds the libFuzzer harnesses with clang in build-fuzz and runs each one
# for a bounded time (FUZZ_SECONDS each, default 40), starting from seed
# files that scripts/fuzz_seeds.sh (peer programs) and seed_maker (our own
# writers) make. Fails on any crash, leak, hang,
# oversized allocation or sanitizer report, and leaves the input that caused
# it in build-fuzz/artifacts.
set -e
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-40}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DNUVEK_FUZZ=ON -DNUVEK_SANITIZE=ON -DNUVEK_TESTS=OFF -DNUVEK_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target nuvek_fuzzers
mkdir -p build-fuzz/artifacts build-fuzz/logs
scripts/fuzz_seeds.sh build-fuzz/seeds
build-fuzz/bin/seed_maker build-fuzz/seeds

failed=""
for harness in build-fuzz/fuzz/fuzz_*; do
  [ -x "$harness" ] || continue
  name=$(basename "$harness" | sed 's/^fuzz_//')
  corpus=build-fuzz/corpus/$name
  mkdir -p "$corpus" "build-fuzz/seeds/$name"
  log=build-fuzz/logs/$name.log
  echo "fuzz $name: ${seconds} s"
  if "$harness" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
       -artifact_prefix="build-fuzz/artifacts/$name-" -print_final_stats=1 \
       "$corpus" "build-fuzz/seeds/$name" >"$log" 2>&1; then
    grep -E '^stat::number_of_executed_units' "$log" | sed "s/^/  /"
  else
    echo "fuzz $name FAILED; the end of its log:"
    tail -40 "$log"
    failed="$failed $name"
  fi
done
if [ -n "$failed" ]; then
  echo "fuzzing found faults in:$failed"
  exit 1
fi
echo "fuzzing: no faults found"
