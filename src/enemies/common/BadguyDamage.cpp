// The common enemy's hits: weak points and armour, reaction damage,
// reactions, stuns, death modes and the kill bookkeeping.
#include "actors/DamageInfo.h"
#include "enemies/common/Badguy.h"

void CBadguy::HandleDamage(CDamageInfo& info, int raiseCauses)
{
    CCoverUsingEnemyAI::HandleDamage(info, raiseCauses);
    m_LastDamageKind = info.m_Kind;
}

void CBadguy::DoDamageReaction(CDamageInfo&, float yaw) { m_DamageYaw = yaw; }

void CBadguy::SelectDeathMode() { CCoverUsingEnemyAI::SelectDeathMode(); }

void CBadguy::SetupReactionMode() {}
void CBadguy::AdvanceReactionMode(float) {}
void CBadguy::ExitReactionMode() {}
void CBadguy::SetupStunMode() {}
void CBadguy::AdvanceStunMode(float) {}
void CBadguy::ExitStunMode() {}
void CBadguy::AdvanceStrongDeathMode(float dt) { AdvanceDeathMode(dt); }

void CBadguy::UpdateReactionDamage(float dt)
{
    m_ReactionDamage -= kReactionDecay * dt;
    if (m_ReactionDamage < 0.0f)
        m_ReactionDamage = 0.0f;
}
