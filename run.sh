#!/usr/bin/env bash
# Builds the game in release mode, builds the sample disc and runs the game
# headless on it. Extra arguments go to corvane (see README.md).
set -euo pipefail
cd "$(dirname "$0")"
# CORVANE_PREBUILT=1 runs the programs already in build/ (the docs check
# runs its examples that way).
if [ -z "${CORVANE_PREBUILT:-}" ]; then
    source scripts/setup.sh
    corvane_install
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_TESTS=OFF >/dev/null
    cmake --build build
fi
rm -rf build/disc
./build/tools/datatool disc sample build/disc

rm -rf out
args=(--disc build/disc --out out --fixed-step --frames 840 --shots 60 --input run-input.txt)
[ $# -gt 0 ] && args+=("$@")
echo "running: build/src/corvane ${args[*]}"
./build/src/corvane "${args[@]}" | tee build/run.log
echo "files written to out/:"
ls -l out
grep "frames per second" build/run.log || true
