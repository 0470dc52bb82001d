/*
 * Turns hits on a player into a taunt request, starts it from attack idle, and on exit clears it
 * and restarts the pause.
 */
#include "enemies/factions/VexilTaunt.h"

#include "actors/DamageInfo.h"
#include "ai/AITimer.h"
#include "base/x_random.h"
#include "enemies/common/Badguy.h"

namespace VexilTaunt
{
void NoteHit(const CBaseAI& victim, const CDamageInfo& info, s32& wanted)
{
    if ((victim.m_TypeFlags & CBadguy::TYPE_FLAG_PLAYER) && info.m_Amount > 0.0f && x_irand(1, 100) <= kChance)
        wanted = 1;
}

void Update(CBadguy& enemy, int tauntMode, s32 wanted, const CAITimer& timer)
{
    // Only a running timer blocks; any other state lets the taunt start.
    if (wanted && enemy.BadguyModeId() == CBadguy::MODE_ATTACK_IDLE && timer.m_State != CAITimer::RUNNING)
        enemy.AIStateSetMode(tauntMode);
}

void Exit(s32& wanted, CAITimer& timer)
{
    wanted = 0;
    timer.SetTimerRandom(kPauseMin, kPauseMax);
}
} // namespace VexilTaunt
