// The link record of an actor instance: its own links and the causes that
// are recharging. Made on the first need and held through CActor::m_pLinks
// as well as in the actor's updated behaviours.
#pragma once

#include "actors/ActorBehaviour.h"
#include "links/Links.h"

class CRechargingCause;

class CActorLinks : public CActorBehaviour
{
public:
    static const char  m_IdPlaceholder;
    static const void* m_Id;

    CActorLinks() : CActorBehaviour(KIND_UPDATED, m_Id, 0) {}

    // The actor's link record, made (and remembered in m_pLinks) when missing.
    static CActorLinks* AddActorLinks(CActor& actor);

    CLinks            m_Links;
    CRechargingCause* m_pRecharging = nullptr; // head of the recharging list
};
