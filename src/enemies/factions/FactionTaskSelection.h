// The task selection that the faction enemies share (the law crew and guard
// and the factions after them): from the state, the sight target, the
// ammunition, the mode and the cover search, whether to take up a new
// target, go back to the default state, take cover or reload. The choice is
// a pure function of what the enemy sees, so a table of situations checks
// it; SelectFactionTask applies it to an enemy.
#pragma once

#include "base/x_types.h"

class CBadguy;

namespace FactionTaskSelection
{
// What the enemy does, in this order; several may apply.
enum eAction : u32
{
    ACTION_NONE          = 0,
    ACTION_DEFAULT_STATE = 0x1, // release the token and enter the default state; nothing after it
    ACTION_NEW_TARGET    = 0x2, // AcquiredNewTarget
    ACTION_TAKE_COVER    = 0x4, // state 13
    ACTION_RELOAD        = 0x8, // ReloadWeapon
};

// What the choice reads of the enemy.
struct CSituation
{
    s32  m_State         = 0;
    bool m_Uninterrupted = false; // the state carries 0x20000000
    bool m_BreakOff      = false; // a new target may break off a goto
    bool m_SightTarget   = false;
    bool m_NoAmmo        = false; // the primary weapon exists and is empty
    s32  m_Mode          = 0;
    s32  m_CoverIdle     = 0; // GetCoverIdle
    bool m_CoverRequest  = false;
    s32  m_SearchResult  = 0; // 2: the last cover search found cover
};

u32        Choose(const CSituation& s);
CSituation Observe(const CBadguy& enemy);
// Acts on a choice; false when it entered the default state.
bool Apply(CBadguy& enemy, u32 action);
// Chooses and acts; always 1, as a task answers.
int SelectFactionTask(CBadguy& enemy);
} // namespace FactionTaskSelection
