// The Surround state that the melee fighters share: each frame it starts by
// giving up the strike, naming the target and pausing when stuck near an
// unreachable destination (the street punk too); the militias then take one
// of the melee positions the attack mediator hands out and wait there for a
// token, or hang back between 2 and 7 units while the target is crowded.
#pragma once

#include "base/x_types.h"

class CActor;
class CBadguy;

namespace MeleeSurround
{
// The surround phases, as both militias number them.
enum : s32
{
    PHASE_APPROACH = 0,
    PHASE_AT_SLOT  = 1,
    PHASE_HOLD_OFF = 2,
    PHASE_BACK_OFF = 3,
};
// Squared distances.
constexpr float kPauseReach2   = 25.0f; // within 5 units of the destination
constexpr float kMeleeDistance = 1.0f;  // of the melee position from the target
constexpr float kSlotReach2    = 0.707f;
constexpr float kSlotKeep2     = 1.5f;
constexpr float kHoldOff2      = 25.0f; // 5 units
constexpr float kHoldOffMax2   = 49.0f; // 7 units
constexpr float kHoldOffMin2   = 4.0f;  // 2 units
constexpr float kAwayReach2    = 0.5f;

// What differs between the militias.
struct CShape
{
    int  m_CrowdLimit       = 0;     // melee positions held before the rest hang back
    bool m_IgnoreCrowding   = false; // "IgSt": ask for a position all the same
    bool m_ReleaseOnArrival = false; // a held token goes also on reaching the position or the hold-off ring
};

// The members the state keeps, in the militia's own fields.
struct CMembers
{
    s8&  m_MeleeSlot;
    s32& m_Phase;
    s32& m_ReadyToStrike;
};

// Set-up: no position, no strike, the approach towards the sight target.
void Setup(CBadguy& enemy, const CMembers& m);
// The start of every frame; the sight target, or null when the frame ends
// here (no target, or AttackPause entered).
CActor* StartFrame(CBadguy& enemy, s32& readyToStrike);
// A militia's frame.
void Advance(CBadguy& enemy, float dt, const CShape& shape, const CMembers& m);
} // namespace MeleeSurround
