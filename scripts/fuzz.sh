#!/bin/sh
# Builds the libFuzzer harnesses with clang in build-fuzz and runs each one
# for a bounded time, starting from seed files that scripts/fuzz_seeds.sh
# (peer programs) and seed_maker (our own writers) make. Fails on any crash,
# leak, hang, oversized allocation or sanitizer report, and keeps the input
# that caused it in build-fuzz/artifacts. Every harness of
# tests/fuzz/CMakeLists.txt runs: the decoders, the interactive load path
# (source_load) and the readers of nuvekq, tgafit, tgaplain and scanconv
# (*_input). The harnesses share
# FUZZ_TOTAL_SECONDS (default 360, so that a CI run stays within minutes as
# harnesses are added), at least 20 s each; FUZZ_SECONDS sets the time of
# each instead.
set -e
cd "$(dirname "$0")/.."
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DNUVEK_FUZZ=ON -DNUVEK_SANITIZE=ON -DNUVEK_TESTS=OFF -DNUVEK_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target nuvek_fuzzers
mkdir -p build-fuzz/artifacts build-fuzz/logs
scripts/fuzz_seeds.sh build-fuzz/seeds
build-fuzz/bin/seed_maker build-fuzz/seeds

# Only the harnesses this build made: a binary left from an earlier tree
# whose harness has gone is not run.
harnesses=$(sed -n 's/^nuvek_add_fuzzer(\([a-z0-9_]*\) .*/\1/p' tests/fuzz/CMakeLists.txt)
count=$(echo "$harnesses" | wc -w)
if [ -n "$FUZZ_SECONDS" ]; then
  seconds=$FUZZ_SECONDS
else
  seconds=$(( ${FUZZ_TOTAL_SECONDS:-360} / (count > 0 ? count : 1) ))
  [ "$seconds" -ge 20 ] || seconds=20
fi

failed=""
for name in $harnesses; do
  harness=build-fuzz/fuzz/fuzz_$name
  [ -x "$harness" ] || { echo "fuzz $name: not built"; failed="$failed $name"; continue; }
  corpus=build-fuzz/corpus/$name
  mkdir -p "$corpus" "build-fuzz/seeds/$name"
  log=build-fuzz/logs/$name.log
  echo "fuzz $name: ${seconds} s"
  if "$harness" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
       -artifact_prefix="build-fuzz/artifacts/$name-" -print_final_stats=1 \
       "$corpus" "build-fuzz/seeds/$name" >"$log" 2>&1; then
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec)' "$log" | sed "s/^/  /"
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
