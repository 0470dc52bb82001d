// While an actor carries this behaviour, its physics does not move it (it
// is held in place or driven by another actor).
#pragma once

#include "actors/ActorBehaviour.h"

class CActorHeldPhysicsBehaviour : public CActorBehaviour
{
public:
    static const char  m_IdPlaceholder;
    static const void* m_Id;

    CActorHeldPhysicsBehaviour() : CActorBehaviour(KIND_UPDATED, m_Id, 0) {}
    // A held or driven actor keeps no velocity and no pending movement.
    void Update(CActor& actor, float dt) override;

    static CActorHeldPhysicsBehaviour* AddActorHeldPhysics(CActor& actor);
    static void                        RemoveActorHeldPhysics(CActor& actor);
};
