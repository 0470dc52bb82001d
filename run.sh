#!/usr/bin/env bash
# Builds the game in release mode, builds the sample disc and runs the game
# headless on it, or in a window to play with --window. Extra arguments go
# to corvane (see README.md).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
corvane_install

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_TESTS=OFF >/dev/null
cmake --build build
rm -rf build/disc
./build/tools/datatool disc sample build/disc

rm -rf out
args=(--disc build/disc --out out --fixed-step --frames 840 --shots 60 --input run-input.txt)
# With --window the game is played: no script, no pictures, no end but the
# window's close button.
for a in "$@"; do
    [ "$a" = --window ] && args=(--disc build/disc --out out)
done
[ $# -gt 0 ] && args+=("$@")
echo "running: build/src/corvane ${args[*]}"
./build/src/corvane "${args[@]}" | tee build/run.log
echo "files written to out/:"
ls -l out
grep "frames per second" build/run.log || true
