#!/usr/bin/env bash
# Writes the player-tuning fuzz target's seeds (fuzz/seeds/playertuning/)
# from their readable sources: every tag of src/player/PlayerProperties.def
# with a value of its type, the sample arena player's variables, and the
# tags the player reads itself (sounds and percentages) with odd values.
set -euo pipefail
cd "$(dirname "$0")/.."
out=fuzz/seeds/playertuning
mkdir -p "$out"
def=src/player/PlayerProperties.def
{
    echo "; Every tuning tag of the player, one line each."
    sed -nE 's/^PLAYER_(FLOAT|FILE)\(([A-Za-z0-9]+),.*/*\2 = 1.5/p; s/^PLAYER_(INT|S8)\(([A-Za-z0-9]+),.*/*\2 = -3/p' "$def"
    for set in 0 1 2 3 4 5 6 7; do
        for v in A B; do
            for role in GX GY GZ LX LY LZ GB GR GF; do
                echo "*$role$set$v = $set.25"
            done
        done
    done
} >"$out/every_tag.txt"
{
    echo "; The sample arena player's variables."
    sed -n '/Actor_Variables/,/^\t}/p' sample/Data/Types/ArenaPlayer.atr | sed '1d;$d' | sed 's/^\t\t//'
} >"$out/arena_player.txt"
cat >"$out/read_by_the_player.txt" <<'SEEDS'
; The tags the player reads itself, with values at and past their limits.
*FootstepSound = "S=12 V=1,40 V=2,50 V=3,60 V=4,70 V=5,80"
*PnSS = ""
*PnSM = "S="
*PnSW = "no sound here"
*GFA = 50
*GFMS = -2147483648
*GFA = 2147483647
*GFMS = "twenty"
*GFA = { 1, 2 }
*PlNm = 1
*GFPD = 300
*NRC = 99999999999
*TS = 1e39
*CMP = -nan
SEEDS
