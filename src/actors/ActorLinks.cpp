/*
 * Makes an actor's link record on first need and, at each update, advances the pending events
 * before the recharging causes.
 */
#include "actors/ActorLinks.h"

#include "actors/Actor.h"
#include "game/level/Level.h"

const char  CActorLinks::m_IdPlaceholder = 0;
const void* CActorLinks::m_Id            = &CActorLinks::m_IdPlaceholder;

CActorLinks* CActorLinks::AddActorLinks(CActor& actor)
{
    if (!actor.m_pLinks)
        actor.m_pLinks = static_cast<CActorLinks*>(actor.AddBehaviour(new CActorLinks));
    return actor.m_pLinks;
}

CLevel& CActorLinks::LevelOf(const CActor& actor)
{
    // One static level is shared by all actors without a level, so the returned reference always
    // refers to something.
    static CLevel s_NoLevel;
    return actor.m_pLevel ? *actor.m_pLevel : s_NoLevel;
}

void CActorLinks::Update(CActor& actor, float dt)
{
    if (!m_PendingEvents.IsEmpty())
        m_PendingEvents.Update(dt, LevelOf(actor), &actor);
    m_Recharging.Update(dt);
}
