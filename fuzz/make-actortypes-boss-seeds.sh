#!/usr/bin/env bash
# Writes the actor-type fuzz target's seeds for the bosses
# (fuzz/seeds/actortypes/): each boss's keys at their usual values, and at
# their limits and of the wrong kinds.
set -euo pipefail
cd "$(dirname "$0")/.."
out=fuzz/seeds/actortypes
mkdir -p "$out"
cat >"$out/pinderboss.txt" <<'SEEDS'
; The tub boss with every key of its own, then the same keys at their
; limits and of the wrong kinds.
*Actor = "$/pinder.atr"
{
	*Actor_Code = "PinderBoss"
	*Actor_Variables = {
		*HT = 4.0
		*TS = 3.0
		*BT = 2.0
		*MBT = 1.0
		*RCT = 6.0
		*MD = 2.0
		*RS = 1.5
		*BMTx = "$/Data/HUD/bossbar.tga"
		*BMRT = "$/Data/HUD/bossname.tga"
	}
}
*Actor = "$/pinder_limits.atr"
{
	*Actor_Code = "PinderBoss"
	*Actor_Variables = {
		*HT = -1e38
		*TS = "fast"
		*BT = 1e38
		*MBT =
		*RCT = 0
		*MD = -2147483648
		*RS = nan
		*BMTx = 7
		*BMRT = ""
	}
}
SEEDS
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
cat >"$out/tarrowboss.txt" <<'SEEDS'
; Tarrow's stages with their thresholds and volleys as given, then past
; their limits and of the wrong kinds.
*Actor = "$/tarrow1.atr"
{
	*Actor_Code = "TarrowBoss1"
	*Actor_Variables = {
		*msA = 90.0
		*msB = 70.0
		*msC = 50.0
	}
}
*Actor = "$/tarrow1_limits.atr"
{
	*Actor_Code = "TarrowBoss1"
	*Actor_Variables = {
		*msA = -1e38
		*msB = "half"
		*msC = 3.4e38
		*msA =
	}
}
*Actor = "$/tarrow2.atr"
{
	*Actor_Code = "TarrowBoss2"
	*Actor_Variables = {
		*MxT = 2
		*MxD = 1.0
	}
}
*Actor = "$/tarrow2_limits.atr"
{
	*Actor_Code = "TarrowBoss2"
	*Actor_Variables = {
		*MxT = -2147483648
		*MxD = nan
		*MxT = "many"
	}
}
*Actor = "$/tarrow3.atr"
{
	*Actor_Code = "TarrowBoss3"
}
SEEDS
cat >"$out/rhosaboss.txt" <<'SEEDS'
; The marker boss with every key of her own (Begin overwrites the four
; numbers), then the same keys at their limits and of the wrong kinds.
*Actor = "$/rhosa.atr"
{
	*Actor_Code = "RhosaBoss"
	*Actor_Variables = {
		*FSH = 50.0
		*FPT = 0.125
		*FRS = 0.5
		*WFT = 5.0
		*BMTx = "$/Data/HUD/bossbar.tga"
		*BMRT = "$/Data/HUD/bossname.tga"
	}
}
*Actor = "$/rhosa_limits.atr"
{
	*Actor_Code = "RhosaBoss"
	*Actor_Variables = {
		*FSH = -1e38
		*FPT = "slow"
		*FRS = nan
		*WFT =
		*BMTx = 7
		*BMRT = ""
	}
}
SEEDS
cat >"$out/vexilboss.txt" <<'SEEDS'
; The two-gun boss with its times, chance and allowance, then the same keys
; at their limits and of the wrong kinds.
*Actor = "$/vexilboss.atr"
{
	*Actor_Code = "VexilBoss"
	*Actor_Variables = {
		*MHT = 3.0
		*MFT = 4.0
		*MRT = 2.0
		*MGP = 20.0
		*FHA = 25.0
		*BMTx = "$/Data/HUD/bossbar.tga"
		*BMRT = "$/Data/HUD/bossname.tga"
	}
}
*Actor = "$/vexilboss_limits.atr"
{
	*Actor_Code = "VexilBoss"
	*Actor_Variables = {
		*MHT = -1e38
		*MFT = "long"
		*MRT =
		*MGP = 1e38
		*FHA = nan
		*BMTx = 7
		*BMRT = ""
	}
}
SEEDS
