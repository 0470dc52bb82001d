#!/usr/bin/env bash
# Builds the game in release mode, builds the sample disc and runs the game
# headless on it, or in a window to play with --window. Extra arguments go
# to corvane (see README.md).
#
# With --game LEVEL.txt and no --input, the level's own input script
# sample/Input/LEVEL.txt drives the pads, and the --frames and --shots its
# first lines name are used unless given; a level with no script of its own
# runs with no pad plugged in. Either way the line says which script runs.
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

game="" input="" frames="" shots=""
prev=""
for a in "$@"; do
    case "$prev" in
    --game) game="$a" ;;
    --input) input="$a" ;;
    --frames) frames="$a" ;;
    --shots) shots="$a" ;;
    esac
    prev="$a"
done

args=(--disc build/disc --out out --fixed-step)
window=""
for a in "$@"; do
    [ "$a" = --window ] && window=1
done
if [ -n "$window" ]; then
    # The game is played: no script, no pictures, no end but the window's
    # close button.
    args=(--disc build/disc --out out)
elif [ -z "$game" ] || [ "$game" = "Game.txt" ]; then
    # Begin's run: its script and length unless given.
    [ -z "$input" ] && args+=(--input run-input.txt) && echo "input script: run-input.txt (Begin's)"
    [ -z "$frames" ] && args+=(--frames 840)
    [ -z "$shots" ] && args+=(--shots 60)
elif [ -z "$input" ]; then
    own="sample/Input/${game%.txt}.txt"
    if [ -f "$own" ]; then
        echo "input script: $own (the level's own)"
        args+=(--input "$own")
        # The script's first lines name its length and shot interval.
        f=$(grep -m1 -o -- '--frames [0-9]*' "$own" | awk '{print $2}' || true)
        s=$(grep -m1 -o -- '--shots [0-9]*' "$own" | awk '{print $2}' || true)
        [ -z "$frames" ] && args+=(--frames "${f:-840}")
        [ -z "$shots" ] && args+=(--shots "${s:-30}")
    else
        echo "input script: none ($own does not exist): no pad is plugged in; pass --input to drive one"
        [ -z "$frames" ] && args+=(--frames 840)
        [ -z "$shots" ] && args+=(--shots 60)
    fi
else
    echo "input script: $input"
    [ -z "$frames" ] && args+=(--frames 840)
    [ -z "$shots" ] && args+=(--shots 60)
fi

rm -rf out
[ $# -gt 0 ] && args+=("$@")
echo "running: build/src/corvane ${args[*]}"
./build/src/corvane "${args[@]}" | tee build/run.log
echo "files written to out/:"
ls -l out
grep "frames per second" build/run.log || true
