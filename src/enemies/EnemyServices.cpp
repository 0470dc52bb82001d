#include "enemies/EnemyServices.h"

#include "enemies/Badguy.h"
#include "enemies/PinderGuard.h"
#include "rules/ActorAs.h"

CBaseAI* EnemyServices::AsPinderGuard(CActor* actor) { return ActorAs<CPinderGuard>(actor); }

void EnemyServices::ReducePinderGuardHealth(CBaseAI& guard, float amount)
{
    if (CPinderGuard* pinder = ActorAs<CPinderGuard>(&guard))
        pinder->ReduceHealth(amount);
}

bool EnemyServices::IsBadguy(const CActor* actor) { return ActorAs<CBadguy>(actor) != nullptr; }
