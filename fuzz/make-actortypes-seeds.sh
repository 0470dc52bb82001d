#!/usr/bin/env bash
# Writes the actor-type fuzz target's seeds (fuzz/seeds/actortypes/) from
# their readable sources: the sample arena's common enemies and civilian,
# and types that give every key of those classes, once with good values and
# once with values of the wrong kind or out of range.
set -euo pipefail
cd "$(dirname "$0")/.."
out=fuzz/seeds/actortypes
mkdir -p "$out"
cp sample/Data/Types/ArenaBadguy.atr "$out/badguy.txt"
cp sample/Data/Types/ArenaBadguyPlain.atr "$out/badguy_plain.txt"
cp sample/Data/Types/ArenaCivilian.atr "$out/civilian.txt"
cat >"$out/keys.txt" <<'SEEDS'
; Every key of the common enemy and the civilian with a value it takes.
*Actor = "$/badguy.atr"
{
	*Actor_Code = "Badguy"
	*Actor_Variables = {
		*Weak = 2.0
		*RDTh = 30.0
		*SDTh = 15.0
		*StDr = 1.5
		*Armr = 50.0
		*Clip = "false"
		*Evad = 15
		*EMTm = 1.0
		*MDMu = 2.0
		*ArMu = 0.5
		*WRCh = 50
		*SpMe = 4
		*SMCt = 5
		*SMMe = 6
		*SMEn = 7
		*BMTx = "$/Data/Textures/Bar.tga"
		*BMRT = "$/Data/Textures/Red.tga"
	}
}
*Actor = "$/civilian.atr"
{
	*Actor_Code = "Civilian"
	*Actor_Variables = { *FMnT = 2.0 *FMxT = 4.0 *FTim = 0.5 *RsMx = 1.2 *RsMn = 0.8 *ISta = "Fidget" }
}
SEEDS
cat >"$out/wrong_kinds.txt" <<'SEEDS'
; The same keys with values of the wrong kind, out of range or missing.
*Actor = "$/badguy.atr"
{
	*Actor_Code = "Badguy"
	*Actor_Variables = {
		*Weak = "heavy"
		*RDTh = { 1, 2 }
		*SDTh = -1e38
		*StDr = 1e39
		*Armr = "true"
		*Clip = 2.5
		*Evad = "all"
		*EMTm = -5
		*MDMu =
		*ArMu = nan
		*WRCh = 300
		*SpMe = -200
		*SMCt = 128
		*SMMe = "four"
		*SMEn = 1e10
		*BMTx = 12
		*BMRT = { "a" }
		*Zzzz = 1
	}
}
*Actor = "$/civilian.atr"
{
	*Actor_Code = "Civilian"
	*Actor_Variables = { *FMnT = "soon" *FMxT = -1 *FTim = { 0 } *RsMx = 0.5 *RsMn = 2.0 *ISta = 5 }
}
SEEDS
