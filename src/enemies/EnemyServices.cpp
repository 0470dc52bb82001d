#include "enemies/EnemyServices.h"

#include "enemies/PinderGuard.h"
#include "rules/ActorAs.h"

CBaseAI* EnemyServices::AsPinderGuard(CActor* actor) { return ActorAs<CPinderGuard>(actor); }

void EnemyServices::ReducePinderGuardHealth(CBaseAI& guard, float amount)
{
    if (CPinderGuard* pinder = ActorAs<CPinderGuard>(&guard))
        pinder->ReduceHealth(amount);
}
