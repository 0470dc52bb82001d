#!/usr/bin/env bash
# Writes the pickup fuzz target's seeds (fuzz/seeds/pickups/) from their
# readable sources: the sample arena's pickup types and the brawler whose
# punch carries an attack-damage block, and a type with values past their
# limits.
set -euo pipefail
cd "$(dirname "$0")/.."
out=fuzz/seeds/pickups
mkdir -p "$out"
cp sample/Data/Types/ArenaWeaponPickup.atr "$out/weapon.txt"
cp sample/Data/Types/ArenaHealthPickup.atr "$out/health.txt"
cp sample/Data/Types/ArenaDancingPickup.atr "$out/dancing.txt"
cp sample/Data/Types/ArenaBrawler.atr "$out/brawler.txt"
cat >"$out/limits.txt" <<'SEEDS'
; Pickup and weapon types outside their tables, amounts past their limits
; and attack-damage blocks with every correction.
*Actor = "$/limits.atr"
{
	*Actor_Code = "DroppedWeapon"
	*Actor_Variables = {
		*WTyp = 17
		*AmAm = 2147483647
		*PkUp = "true"
		*HTyp = -5
		*Heal = -2147483648
		*PickupType = 65535
		*Dances = "true"
		*DanceSpeed = 1e38
		*RSpwnt = 0.0
	}
	*Links = {
		*Link = "a" {
			*Cause = "c_se"
			*Event = "AtDa" { *D = 1e38 *R = 0 *H = -1 *p = -7 *T = 1e30 *f = 255 }
			*Event = "AtDa" { *D = 5 *R = 1e30 *p = 99 *X = 1e30 *T = -1 *f = 32 }
			*Event = "AtDa" { *D = 5 *H = 2 *T = 0.5 *f = 17 }
		}
	}
}
SEEDS
