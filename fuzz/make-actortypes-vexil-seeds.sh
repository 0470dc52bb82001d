#!/usr/bin/env bash
# Writes the actor-type fuzz target's seeds for the Vexil crew and militia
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
