#include "enemies/PinderGuard.h"

#include "actors/behaviours/ActorHealth.h"

namespace
{
const u32 GuardAttackStates = 0x40000000;
const u32 GuardHeldStates   = 0x20000000;

// Stand-in until the guard's own behaviour: charging and going back to
// cover hold the mode the guard is in.
void GuardHoldSetup(CActor&) {}
void GuardHoldAdvance(CActor&, float) {}
void GuardHoldExit(CActor&) {}
} // namespace

const CActorModeInfo CPinderGuard::m_GuardStateTable[] = {
    {STATE_CHARGE_AT, "ChargeAt", &GuardHoldSetup, &GuardHoldAdvance, &GuardHoldExit, 0,
     GuardAttackStates | GuardHeldStates, nullptr},
    {STATE_RETURN_TO_COVER, "ReturnToCover", &GuardHoldSetup, &GuardHoldAdvance, &GuardHoldExit, 0, GuardAttackStates,
     nullptr},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CPinderGuard::m_GuardStateHierarchy{m_GuardStateTable, &CBaseEnemyAI::m_StateHierarchy};

void CPinderGuard::ReduceHealth(float amount)
{
    if (CActorHealth* health = CActorHealth::Find(*this))
        health->SetHealth(health->m_Health - amount, 1, 1);
}
