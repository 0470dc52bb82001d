#!/usr/bin/env bash
# Writes the actor-type fuzz target's seeds for the helicopter's gunners and
# the suburban shooter (fuzz/seeds/actortypes/): their times as given, at
# their limits and of the wrong kind.
set -euo pipefail
cd "$(dirname "$0")/.."
out=fuzz/seeds/actortypes
mkdir -p "$out"
cat >"$out/minigunthug.txt" <<'SEEDS'
; Gunners with the rocket delay as given, past its limits and of the wrong
; kinds.
*Actor = "$/gunner.atr"
{
	*Actor_Code = "MinigunThug"
	*Actor_Variables = {
		*DRT = 1.5
		*RNm1 = "$/minigun.atr"
		*RNm2 = "$/rocket.atr"
	}
}
*Actor = "$/gunner2.atr"
{
	*Actor_Code = "MinigunThug"
	*Actor_Variables = {
		*DRT = -1e38
		*DRT = "soon"
		*DRT =
		*DRT = 1e30
	}
}
SEEDS
cat >"$out/vexilsuburban.txt" <<'SEEDS'
; Suburban shooters with their fire and pause times as given, at their
; limits and of the wrong kinds.
*Actor = "$/suburban.atr"
{
	*Actor_Code = "VexilSuburban"
	*Actor_Variables = {
		*FTme = 2.0
		*RTme = 1.0
	}
}
*Actor = "$/suburban2.atr"
{
	*Actor_Code = "VexilSuburban"
	*Actor_Variables = {
		*FTme = -1e38
		*RTme = "never"
		*FTme =
		*RTme = 3.4e38
	}
}
SEEDS
