// The taunts of the Vexil crew and militia: 40 in 100 of their hits on a
// player make one wanted; it plays from AttackIdle once the pause after the
// last one (1.5-3 s) has run, and a hit taken cancels it. The members stay
// the enemy's own.
#pragma once

#include "base/x_types.h"

class CAITimer;
class CBadguy;
class CBaseAI;
class CDamageInfo;

namespace VexilTaunt
{
constexpr float kPauseMin = 1.5f; // seconds
constexpr float kPauseMax = 3.0f;
constexpr int   kChance   = 40; // percent of hits on a player

// HandleNotificationOfDamage: the enemy's damage hit victim.
void NoteHit(const CBaseAI& victim, const CDamageInfo& info, s32& wanted);
// After the infrequent update: the taunt mode when one is wanted and due.
void Update(CBadguy& enemy, int tauntMode, s32 wanted, const CAITimer& timer);
// The taunt mode's exit: nothing wanted, the pause starts.
void Exit(s32& wanted, CAITimer& timer);
} // namespace VexilTaunt

// The taunt members of a wearer class (its m_TauntWanted, m_TauntTimer and
// MODE_TAUNT), defined once for both.
#define VEXIL_TAUNT_MEMBERS(Class)                                                                                     \
    void Class::HandleNotificationOfDamage(const CBaseAI& victim, const CDamageInfo& info)                             \
    {                                                                                                                  \
        VexilTaunt::NoteHit(victim, info, m_TauntWanted);                                                              \
    }                                                                                                                  \
    void Class::DoInfrequentUpdate(float dt)                                                                           \
    {                                                                                                                  \
        CBadguy::DoInfrequentUpdate(dt);                                                                               \
        VexilTaunt::Update(*this, MODE_TAUNT, m_TauntWanted, m_TauntTimer);                                            \
    }                                                                                                                  \
    void Class::SetupTauntMode() { m_TauntWanted = 0; }                                                                \
    void Class::AdvanceTauntMode(float) { HoldPosition(); }                                                            \
    void Class::ExitTauntMode() { VexilTaunt::Exit(m_TauntWanted, m_TauntTimer); }
