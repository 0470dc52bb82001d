#!/usr/bin/env bash
# Writes the dialog text fuzz target's seeds (fuzz/seeds/dialogtext/): a
# width byte, then a message text: plain words, button tags in and out of
# range, newlines, a word longer than any line, and 16-bit text after 0xFF.
set -euo pipefail
cd "$(dirname "$0")/.."
out=fuzz/seeds/dialogtext
mkdir -p "$out"
printf '\005Press <1> to read on. Words wrap at the width.' >"$out/tags.txt"
printf '\003<0><20><123><19><a1><1 >\nnext line' >"$out/other_tags.txt"
printf '\002aaaaaaaaaaaaaaaaaaaaaaaa bb' >"$out/long_word.txt"
printf '\004one\ntwo\nthree\nfour\nfive\nsix\nseven\neight\nnine\nten\neleven\ntwelve' >"$out/twelve_lines.txt"
printf '\005\377H\000i\000 \000<\0001\000>\000x\000\n\000y\000' >"$out/wide.txt"
printf '\015<1><1><1><1><1><1><1><1><1><1><1><1><1><1><1><1><1><1><1><1><1><1>' >"$out/many_pictures.txt"
