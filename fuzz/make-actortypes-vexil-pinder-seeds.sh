#!/usr/bin/env bash
# Writes the actor-type fuzz target's seeds for the Vexil and Pinder factions
# (fuzz/seeds/actortypes/): their keys in range, at and past their limits
# and of the wrong kinds.
set -euo pipefail
cd "$(dirname "$0")/.."
out=fuzz/seeds/actortypes
mkdir -p "$out"
cat >"$out/vexil.txt" <<'SEEDS'
; A crew member and a militia member with every key of their own, then the
; same keys past their limits and of the wrong kinds.
*Actor = "$/vexilcrew.atr"
{
	*Actor_Code = "VexilCrew"
	*Actor_Variables = {
		*AtCh = 25
		*CvHl = 40
		*ACov = "true"
		*NoAc = "false"
		*AtCh = 300
		*CvHl = -1
		*ACov = 7
		*NoAc = "maybe"
	}
}
*Actor = "$/vexilmilitia.atr"
{
	*Actor_Code = "VexilMilitia"
	*Actor_Variables = {
		*Chrg = 30
		*IgSt = "true"
		*DtTh = "false"
		*NoAc = "true"
		*Chrg = 1e30
		*IgSt =
		*AtCh = 100
	}
}
SEEDS
cat >"$out/pinder.txt" <<'SEEDS'
; The Pinder crew, guard and militia: the militia's keys in range, past
; their limits and of the wrong kinds; the crew and guard have none.
*Actor = "$/pindermilitia.atr"
{
	*Actor_Code = "PinderMilitia"
	*Actor_Variables = {
		*ChCh = 50
		*ChRd = 7.0
		*ChCh = 1000
		*ChRd = -1e38
		*ChRd = "far"
	}
}
*Actor = "$/pindercrew.atr"
{
	*Actor_Code = "PinderCrew"
	*Actor_Variables = { *ChCh = 10 *RNm1 = "" }
}
*Actor = "$/pinderguard.atr"
{
	*Actor_Code = "PinderGuard"
	*Actor_Variables = { *ChRd = 2 }
}
SEEDS
