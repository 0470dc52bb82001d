#!/usr/bin/env bash
# The pictures must not depend on the build: the release game built with gcc
# and the game of another build (./test.sh passes its clang sanitizer build)
# run the same short fixed-step stretch of the sample, and every frame they
# write must be byte-identical. Both write through the same PNG writer and
# zlib, so equal pixels make equal files and any difference is a pixel.
# Usage: scripts/check-pictures.sh OTHER_CORVANE [FRAMES]
set -euo pipefail
cd "$(dirname "$0")/.."
other=$(realpath "$1")
frames=${2:-360}

# The release build is ./run.sh's (gcc, the system's default compiler).
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_TESTS=OFF >/dev/null
cmake --build build --target corvane datatool
work=build/pictures
rm -rf "$work"
mkdir -p "$work"
./build/tools/datatool disc sample "$work/disc" >/dev/null
# Two drawing threads: the bands and the queue are part of what is compared.
args=(--disc "$work/disc" --fixed-step --frames "$frames" --shots 60 --input run-input.txt --gs-threads 2)
./build/src/corvane "${args[@]}" --out "$work/gcc" >"$work/gcc.log"
"$other" "${args[@]}" --out "$work/other" >"$work/other.log"

shots=("$work"/gcc/frame_*.png)
[ -e "${shots[0]}" ] || { echo "check-pictures: the release run wrote no frames" >&2; exit 1; }
bad=0
for f in "${shots[@]}" "$work/gcc/screenshot.tga"; do
    o="$work/other/$(basename "$f")"
    if ! cmp -s "$f" "$o"; then
        echo "check-pictures: $(basename "$f") differs between the release build and $1" >&2
        bad=1
    fi
done
[ "$bad" -eq 0 ] && echo "check-pictures: ${#shots[@]} frames and the last picture identical"
exit "$bad"
