#!/usr/bin/env bash
# Writes the enemy fuzz target's seeds (fuzz/seeds/enemies/) from their
# readable sources: the sample arena's enemy, marker and controller types and
# its enemies' instance file with the patrol path, and a type and a path with
# tags at and past their limits.
set -euo pipefail
cd "$(dirname "$0")/.."
out=fuzz/seeds/enemies
mkdir -p "$out"
cp sample/Data/Types/ArenaPatroller.atr "$out/patroller.txt"
cp sample/Data/Types/ArenaSentry.atr "$out/sentry.txt"
cp sample/Data/Types/AIMarker.atr "$out/marker.txt"
cp sample/Data/Types/AIGroupController.atr "$out/group.txt"
cp sample/Data/Levels/Arena/Enemies.ati "$out/arena_enemies.txt"
cat >"$out/limits.txt" <<'SEEDS'
; An enemy type with its tags at and past their limits, and paths that
; cannot be followed.
*Actor = "$/enemy.atr"
{
	*Actor_Code = "BaseEnemyAI"
	*Actor_Variables = {
		*LESH = 1
		*LSHR = -1e30
		*TSpd = 1e38
		*ARun = 1
		*AWlk = 1
		*ISta = "Nowhere"
		*IMod = "Limbo"
		*IAlr = -7
		*DDFd = 255
		*LToR = 1
		*UGrT = 1
		*DLCA = 0.0
		*CThr = 1e30
		*CNoC = -128
		*DTrB = -1.0
		*GibD = 1
		*GibP = ""
		*SpA1 = "$/enemy.atr"
		*SpC1 = 32767
		*SpV1 = -nan
		*LDSd = "S=99999"
		*MDSd = ""
	}
}
*Path = "None"
{
	*Type = "PingPong"
}
*Path = "Far"
{
	*Type = "Closed"
	*p_no = 1
	{
		*p_po = { 1e30, 0, -1e30 }
		*p_ar = -5
		*p_st = 1e9
		*Look = "Far"
		*SMod = "Nowhere"
		*FMod = "Death"
		*RMod = ""
	}
	*p_no = 1
	{
		*p_po = { 0, 0, 0 }
		*QRot = { 0, 0, 0, 0 }
		*p_st = -1
	}
}
SEEDS

# The compiled reader's way in: the compiled prefix before a type file.
{
	printf '\001atr'
	cat "$out/patroller.txt"
} >"$out/patroller_compiled.txt"
