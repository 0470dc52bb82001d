#!/usr/bin/env bash
# Writes the cover-using enemy fuzz target's seeds (fuzz/seeds/coverenemies/)
# from their readable sources: the sample arena's cover gunman with the
# arena's marker type, and a cover enemy and markers with their tags at and
# past their limits.
set -euo pipefail
cd "$(dirname "$0")/.."
out=fuzz/seeds/coverenemies
mkdir -p "$out"
cat sample/Data/Types/ArenaCoverGunman.atr sample/Data/Types/AIMarker.atr >"$out/gunman.txt"
cat >"$out/limits.txt" <<'SEEDS'
; A cover enemy that searches everywhere or nowhere, with shot counts and
; waits at and past their limits, and markers of every kind and side.
*Actor = "$/cover.atr"
{
	*Actor_Code = "CoverUsingEnemyAI"
	*Actor_Variables = {
		*CVRR = 1e30
		*MnCS = 127
		*MxCS = -128
		*CUCC = 1
		*CUUC = 1
		*CUOC = 1
		*CMnT = -1.0
		*CMxT = 1e38
		*CVRd = -5.0
		*Clos = 1
		*CvDl = 1e30
		*UsId = 1
		*CvId = -1
		*CPSD = -1.0
		*LESH = "true"
		*LSHR = 0.0
	}
}
*Actor = "$/wall.atr"
{
	*Actor_Code = "AIMarker"
	*Actor_Variables = { *MTYP = 6 *CTYP = 0 *STEP = 2 *MINR = 0 *MAXR = 1e30 *MInd = -1 }
}
*Actor = "$/duck.atr"
{
	*Actor_Code = "AIMarker"
	*Actor_Variables = { *MTYP = 6 *CTYP = 7 *STEP = 3 *CRAD = -1.5 }
}
SEEDS
