/*
 * Answers questions about actors for callers that know only CActor and CBaseAI, by casting each
 * actor to a concrete enemy class. A null from ActorAs means the actor is of another class; the
 * functions then do nothing or return null, false or 0. No state is kept here between calls.
 */
#include "ai/EnemyServices.h"

#include "enemies/bosses/HeloBoss.h"
#include "enemies/bosses/PinderBoss.h"
#include "enemies/bosses/RhosaBoss.h"
#include "enemies/bosses/TarrowBoss3.h"
#include "enemies/bosses/VexilBoss.h"
#include "enemies/common/Badguy.h"
#include "enemies/factions/PinderGuard.h"
#include "enemies/factions/PinderMilitia.h"
#include "player/Player.h"
#include "rules/ActorAs.h"

CBaseAI* EnemyServices::AsPinderGuard(CActor* actor) { return ActorAs<CPinderGuard>(actor); }

void EnemyServices::ReducePinderGuardHealth(CBaseAI& guard, float amount)
{
    if (CPinderGuard* pinder = ActorAs<CPinderGuard>(&guard))
        pinder->ReduceHealth(amount);
}

bool EnemyServices::IsBadguy(const CActor* actor) { return ActorAs<CBadguy>(actor) != nullptr; }

void EnemyServices::CancelBadguyCounter(CActor* actor)
{
    if (CBadguy* badguy = ActorAs<CBadguy>(actor))
        badguy->HandleCounterCancel();
}

void EnemyServices::SetBadguyIntoCounterMode(CActor* actor, CActor* opponent, const char* mode)
{
    if (CBadguy* badguy = ActorAs<CBadguy>(actor))
    {
        // The partner is stored first, so it is already in place when SetIntoCounterMode runs.
        badguy->m_CounterPartner = opponent;
        badguy->SetIntoCounterMode(mode);
    }
}

bool EnemyServices::BadguyCounterYaw(const CActor* actor, float& yaw)
{
    const CBadguy* badguy = ActorAs<CBadguy>(actor);
    // For any other actor yaw keeps the caller's value, so the result must be tested before yaw is
    // used.
    if (badguy)
        yaw = badguy->m_CounterYaw;
    return badguy != nullptr;
}

int EnemyServices::ThrownPlayerMode(const CActor* thrower)
{
    if (ActorAs<CPinderMilitia>(thrower) || ActorAs<CPinderBoss>(thrower))
        return CPlayer::MODE_THROWN_PINDERMILITIA;
    if (ActorAs<CTarrowBoss3>(thrower))
        return CPlayer::MODE_THROWN_TARROWCOUNTER;
    return 0;
}

namespace
{
// The bar and red-fill names of a boss of class T; false when the boss is not
// one. A class that keeps no names yet gives empty ones.
template <class T> bool BossMeterNamesOf(CActor& boss, const char*& bar, const char*& red)
{
    T* typed = ActorAs<T>(&boss);
    if (!typed)
        return false;
    // Settled at compile time for each T, so a class without both members still compiles and takes
    // the other branch.
    if constexpr (requires {
                      typed->m_BossMeterTexture.c_str();
                      typed->m_BossMeterRedTexture.c_str();
                  })
    {
        // The pointers lead into the boss's own strings and hold only while the boss lives and its
        // names stay unchanged.
        bar = typed->m_BossMeterTexture.c_str();
        red = typed->m_BossMeterRedTexture.c_str();
    }
    else
    {
        bar = "";
        red = "";
    }
    return true;
}
} // namespace

bool EnemyServices::BossMeterNames(CActor& boss, const char*& bar, const char*& red)
{
    // The first class that matches fills both names and ends the chain; with no match, bar and red
    // stay as they were.
    return BossMeterNamesOf<CBadguy>(boss, bar, red) || BossMeterNamesOf<CRhosaBoss>(boss, bar, red) ||
           BossMeterNamesOf<CHeloBoss>(boss, bar, red) || BossMeterNamesOf<CVexilBoss>(boss, bar, red) ||
           BossMeterNamesOf<CPinderBoss>(boss, bar, red);
}
