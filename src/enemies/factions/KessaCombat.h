// What the Kessa assassin, crew and guard share: the random head gear, the
// check before a new target is taken, the task selection (the faction's,
// without the reloads of an uninterrupted hold or shoot-at) and the end of a
// cover reload.
#pragma once

#include "base/x_types.h"
#include "enemies/factions/FactionTaskSelection.h"

class CBadguy;

namespace KessaCombat
{
inline const char* const UncoveredFace = "$\\Data\\Actors\\Enemy\\KessaAssassin\\KA_UncoveredFace.atr";
inline const char* const CoveredFace   = "$\\Data\\Actors\\Enemy\\KessaAssassin\\KA_CoveredFace.atr";
inline const char* const NightVisionUp = "$\\Data\\Actors\\Enemy\\KessaAssassin\\KA_NightVisionUp.atr";
inline const char* const NightVision   = "$\\Data\\Actors\\Enemy\\KessaAssassin\\KA_NightVision.atr";
inline const char* const FaceMask      = "$\\Data\\Actors\\Enemy\\KessaAssassin\\KA_FaceMask.atr";
inline const char* const HeadHotPoint  = "HeadAccessory";

// Fills the accessory slots from the first with a face and perhaps night
// vision and a mask; nothing when noAccessories is set.
void DressHead(CBadguy& enemy, int noAccessories);
// False when an uninterrupted state keeps the new target out.
bool MayTakeNewTarget(const CBadguy& enemy);
// The faction's choice, less the reloads of states 6 and 12 when nothing
// holds them.
u32 Choose(const FactionTaskSelection::CSituation& s);
// Chooses and acts; true when the enemy is still in Attack, AttackPause or
// TakeCover afterwards (the crew unholsters there).
bool SelectTask(CBadguy& enemy);
// The end of a cover reload: refill, then idle.
void FinishCoverReload(CBadguy& enemy);
// The actor base's end of animation, then idle.
void FinishToIdle(CBadguy& enemy);
} // namespace KessaCombat
