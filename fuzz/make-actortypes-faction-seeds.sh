#!/usr/bin/env bash
# Writes the actor-type fuzz target's seeds for the faction enemies
# (fuzz/seeds/actortypes/): the sample arena's shotgun thug and street punk,
# and types that give the thug's keys at and past their limits and of the
# wrong kind, and the punk keys it does not have.
set -euo pipefail
cd "$(dirname "$0")/.."
out=fuzz/seeds/actortypes
mkdir -p "$out"
cp sample/Data/Types/ArenaShotgunThug.atr "$out/shotgunthug.txt"
cp sample/Data/Types/ArenaStreetPunk.atr "$out/streetpunk.txt"
# The street's law guard, its backup crew and the militia.
cp sample/Data/Types/StreetLawGuard.atr "$out/streetlawguard.txt"
cp sample/Data/Types/StreetLawCrew.atr "$out/streetlawcrew.txt"
cp sample/Data/Types/StreetLawMilitia.atr "$out/streetlawmilitia.txt"
cat >"$out/faction_limits.txt" <<'SEEDS'
; A thug with its chances at and past their limits and of the wrong kinds,
; and a punk with keys it does not have.
*Actor = "$/thug.atr"
{
	*Actor_Code = "ShotgunThug"
	*Actor_Variables = {
		*TrAt = 2147483647
		*CTrt = -2147483648
		*WRg3 = -1.0
		*TrAt = "many"
		*CTrt = 1e30
	}
}
*Actor = "$/punk.atr"
{
	*Actor_Code = "StreetPunk"
	*Actor_Variables = {
		*TrAt = 100
		*CTrt =
		*WRg1 = 1e38
	}
}
SEEDS
