#!/usr/bin/env bash
# Writes the boxer fuzz target's seeds (fuzz/seeds/boxers/) from their
# readable sources: the sample's boxer type and the boxing level's instances.
set -euo pipefail
cd "$(dirname "$0")/.."
out=fuzz/seeds/boxers
mkdir -p "$out"
cp sample/Data/Types/Boxer.atr "$out/boxer.txt"
cp sample/Data/Levels/Boxing/Boxing.ati "$out/boxing.txt"
