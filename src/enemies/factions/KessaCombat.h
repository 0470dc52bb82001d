// What the Kessa assassin, crew and guard share: the random head gear and
// the task selection (the faction's, without the reloads of an uninterrupted
// hold or shoot-at).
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
// The faction's choice, less the reloads of states 6 and 12 when nothing
// holds them.
u32 Choose(const FactionTaskSelection::CSituation& s);
// Chooses and acts; true when the enemy is still in Attack, AttackPause or
// TakeCover afterwards (the crew unholsters there).
bool SelectTask(CBadguy& enemy);
} // namespace KessaCombat
