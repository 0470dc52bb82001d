// Advances the actor's time-event record every update.
#pragma once

#include "actors/ActorBehaviour.h"

class CAnimationLinksList;

class CActorUpdateTimeEventsBehaviour : public CActorBehaviour
{
public:
    static const char  m_IdPlaceholder;
    static const void* m_Id;

    CActorUpdateTimeEventsBehaviour() : CActorBehaviour(KIND_UPDATED, m_Id, 0) {}

    // Gives the actor a new time-event record for the lists and a behaviour
    // to advance it; null (and nothing made) for no lists.
    static CActorUpdateTimeEventsBehaviour* AddActorUpdateTimeEvents(CActor& actor, CAnimationLinksList* list);

    void Update(CActor& actor, float dt) override;
};
