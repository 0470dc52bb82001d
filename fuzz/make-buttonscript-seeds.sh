#!/usr/bin/env bash
# Writes the button-script fuzz target's seeds (fuzz/seeds/buttonscript/)
# from their readable sources: the sample's scripts and broken ones.
set -euo pipefail
cd "$(dirname "$0")/.."
out=fuzz/seeds/buttonscript
mkdir -p "$out"
grep -hv '^#' sample/Input/ButtonHoldCross.txt >"$out/hold.txt"
grep -hv '^#' sample/Input/ButtonTapCross.txt >"$out/taps.txt"
printf 'a b x y 0.25 -a -b -x -y' >"$out/all_buttons.txt"
printf 'a 2' >"$out/trailing_wait.txt"
printf 'q ) -q 3*' >"$out/outside_grammar.txt"
printf '2*( 3*( a .1 -a .1 ) )' >"$out/nested_group.txt"
printf '99999999999*( a -a )' >"$out/huge_count.txt"
printf '3*( a .1' >"$out/open_group.txt"
printf '.5 . .x 1.2.3' >"$out/numbers.txt"
