#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs them. Pass a filter regex to
# run only some.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
corvane_install libbenchmark-dev

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_TESTS=OFF -DCORVANE_BENCH=ON >/dev/null
cmake --build build-bench
for b in build-bench/bench/bench_*; do
    [ -x "$b" ] || continue
    "$b" ${1:+--benchmark_filter="$1"}
done
