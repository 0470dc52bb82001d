#!/usr/bin/env bash
# Writes the attacking-enemy fuzz target's seeds (fuzz/seeds/attackingenemies/)
# from their readable sources: the sample arena's gunman type with its two
# weapons, and a type whose attack slots name a missing type, a type that is
# no weapon, the enemy's own type and a weapon, with its tags at and past
# their limits.
set -euo pipefail
cd "$(dirname "$0")/.."
out=fuzz/seeds/attackingenemies
mkdir -p "$out"
cat sample/Data/Types/ArenaGunman.atr sample/Data/Actors/PlayerWeapons/EnemyPistol.atr \
    sample/Data/Actors/PlayerWeapons/EnemyRifle.atr >"$out/gunman.txt"
cat >"$out/slots.txt" <<'SEEDS'
; An attacking enemy whose attack slots name a missing type, a type that is
; no weapon, its own type and a weapon of the same file; its tags at and
; past their limits.
*Actor = "$/gunman.atr"
{
	*Actor_Code = "AttackingEnemyAI"
	*Actor_Variables = {
		*SGTR = 1e30
		*ARDi = -3.0
		*KADi = 1
		*AtMd = 0
		*Lead = 1e38
		*ADly = -1e30
		*IAIn = 1e9
		*CRDL = -1.0
		*LSCl = 1
		*LSSh = 1
		*RNm1 = "$/missing.atr"
		*LNm1 = "$/gunman.atr"
		*RNm2 = "$/gunman.atr"
		*RPt2 = "NoSuchPoint"
		*WRg2 = 1e38
		*UPr3 = 1
		*WRg3 = 0.0
		*RNm4 = "$/gun.atr"
		*LNm4 = "$/gun.atr"
		*WRg4 = -5.0
		*UPr1 = 1
		*RNm5 = "$/crate.atr"
		*WRg5 = nan
	}
}
*Actor = "$/gun.atr"
{
	*Actor_Code = "EnemyWeapon"
	*Actor_Variables = {
		*AFir = "true"
		*AuFR = 1e9
		*AFTm = 0.0
		*MnFi = 255
		*MxFi = 0
		*Muzz = 0.0
		*UAmm = "true"
		*MAmm = 0
	}
}
*Actor = "$/crate.atr"
{
	*Actor_Code = "Actor"
}
SEEDS
