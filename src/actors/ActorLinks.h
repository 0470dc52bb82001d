// The link record of an actor instance: its own links, its pending events
// and the causes that are recharging. Made on the first need and held
// through CActor::m_pLinks as well as in the actor's updated behaviours.
#pragma once

#include "actors/ActorBehaviour.h"
#include "links/Link.h"
#include "links/PendingEvent.h"

class CLevel;

class CActorLinks : public CActorBehaviour
{
public:
    static const char  m_IdPlaceholder;
    static const void* m_Id;

    CActorLinks() : CActorBehaviour(KIND_UPDATED, m_Id, 0) {}

    // The actor's link record, made (and remembered in m_pLinks) when missing.
    static CActorLinks* AddActorLinks(CActor& actor);
    // The actor's level; an empty stand-in for an actor outside any level.
    static CLevel& LevelOf(const CActor& actor);

    // The pending events, then the recharging causes.
    void Update(CActor& actor, float dt) override;

    CLinks                m_Links;
    CPendingLinkEvents    m_PendingEvents;
    CRechargingLinkCauses m_Recharging;
};
