#!/usr/bin/env bash
# Writes the AI weapon fuzz target's seeds (fuzz/seeds/aiweapons/) from their
# readable sources: the sample's enemy weapon types, and a type with every
# weapon tag at and past its limits.
set -euo pipefail
cd "$(dirname "$0")/.."
out=fuzz/seeds/aiweapons
mkdir -p "$out"
cp sample/Data/Actors/PlayerWeapons/EnemyRifle.atr "$out/enemy_rifle.txt"
cp sample/Data/Actors/PlayerWeapons/EnemyShotgun.atr "$out/enemy_shotgun.txt"
cat >"$out/limits.txt" <<'SEEDS'
; Every weapon tag with values at and past their limits.
*Actor = "$/weapon.atr"
{
	*Actor_Code = "EnemyWeapon"
	*HotPs = {
		*HotP = "ShootPoint" { *Bone = 40 *Pos[3] = { 0.0, 0.0, -1e30 } }
	}
	*Actor_Variables = {
		*PNam = "$/nowhere.parx"
		*APNm = ""
		*AlCh = 127
		*FlCh = -128
		*FlNm = "$/flash.eff"
		*MnRT = 5.0
		*MxRT = -1.0
		*MnFi = 255
		*MxFi = 0
		*MnPS = 9
		*MxPS = 2
		*ModV = "true"
		*ThrD = 0.0
		*HldD = "maybe"
		*MAmm = 65535
		*UAmm = "true"
		*Clss = 1
		*Hand = -7
		*SpLR = 1e38
		*SpUD = -nan
		*DrAc = "$/weapon.atr"
		*Muzz = 0.0
		*AFir = "true"
		*AuFR = -60.0
		*AFTm = 0.0
		*ShPa = "$/shell.parx"
		*ShHP = "ShootPoint"
		*HPWO = "false"
		*ShCh = 10
		*AISn = 99
		*PSnd = "S=70000"
		*DSnd = "S="
		*OwYw = "true"
		*ScOw = "true"
		*NvSh = { 1, 2 }
	}
}
SEEDS
