// The common enemy's evades, reloads, movement while attacking and its
// choice of destructible objects near the target.
#include "enemies/common/Badguy.h"

void CBadguy::SetDestructibleTarget(CActor* target) { m_DestructibleTarget = target; }

void CBadguy::ReloadWeapon()
{
    m_StateBeforeReload = StateId();
    SetState(STATE_RELOAD);
}

CBadguy::eEvadeDirection CBadguy::GetBestEvadeDirection() const { return EVADE_NONE; }
bool                     CBadguy::CanEvade() const { return false; }

void CBadguy::SetupReloadMode() {}
void CBadguy::AdvanceReloadMode(float) {}
void CBadguy::ExitReloadMode() {}
void CBadguy::SetupEvadeMode() {}
void CBadguy::AdvanceEvadeMode(float) {}
void CBadguy::ExitEvadeMode() {}
void CBadguy::SetupReloadState() { m_ReloadMode = GetReloadMode(); }
void CBadguy::AdvanceReloadState(float) {}
void CBadguy::ExitReloadState() {}
int  CBadguy::DetectDestructibleTargets() { return 1; }

void    CBadguy::AttackMoveToDestination(float dt) { CCoverUsingEnemyAI::AttackMoveToDestination(dt); }
vector3 CBadguy::TargetAimAtPosition() { return CCoverUsingEnemyAI::TargetAimAtPosition(); }
void    CBadguy::AdvanceAttackPauseState(float dt) { CCoverUsingEnemyAI::AdvanceAttackPauseState(dt); }
