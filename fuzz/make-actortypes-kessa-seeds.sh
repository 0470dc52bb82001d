#!/usr/bin/env bash
# Writes the actor-type fuzz target's seeds for the Kessa enemies and the
# armoured crew (fuzz/seeds/actortypes/): the sample's types, and types that
# give their keys at and past their limits and of the wrong kind.
set -euo pipefail
cd "$(dirname "$0")/.."
out=fuzz/seeds/actortypes
mkdir -p "$out"
cp sample/Data/Types/ArenaKessaAssassin.atr "$out/kessaassassin.txt"
cp sample/Data/Types/ArenaKessaCrew.atr "$out/kessacrew.txt"
cp sample/Data/Types/ArenaMafiaCrew.atr "$out/mafiacrew.txt"
cat >"$out/kessa_limits.txt" <<'SEEDS'
; The Kessa keys at and past their limits and of the wrong kinds, and the
; armoured crew's aim times reversed and out of range.
*Actor = "$/assassin.atr"
{
	*Actor_Code = "KessaAssassin"
	*Actor_Variables = { *FGCh = 255 *FGCh = 300 *GAFA = 7 *GNFA = "maybe" *NoAc = }
}
*Actor = "$/crew.atr"
{
	*Actor_Code = "KessaCrew"
	*Actor_Variables = { *EOCh = -1 *Hols = "false" *NoAc = { 1 } }
}
*Actor = "$/guard.atr"
{
	*Actor_Code = "KessaGuard"
	*Actor_Variables = { *NoAc = "true" *EOCh = 50 }
}
*Actor = "$/mafia.atr"
{
	*Actor_Code = "MafiaCrew"
	*Actor_Variables = { *ADMn = 5.0 *ADMx = 1.0 *ADMn = nan *ADMx = 1e39 }
}
*Actor = "$/kessa.atr"
{
	*Actor_Code = "Kessa"
	*Actor_Variables = { *FGCh = 10 }
}
SEEDS
