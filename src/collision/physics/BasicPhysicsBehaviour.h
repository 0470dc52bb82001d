// Integrates gravity, region effects and the speed limit into an actor's
// velocity and turns the velocity into pending movement for its mover.
#pragma once

#include "actors/ActorBehaviour.h"

class CActor;

class CActorBasicPhysicsBehaviour : public CActorBehaviour
{
public:
    static const char  m_IdPlaceholder;
    static const void* m_Id;

    CActorBasicPhysicsBehaviour() : CActorBehaviour(KIND_UPDATED, m_Id, 0) {}
    void Update(CActor& actor, float dt) override;

    // A physics record and the behaviour for an actor that has no record;
    // null (and nothing new) for one that has.
    static CActorBasicPhysicsBehaviour* AddActorBasicPhysics(CActor& actor);
};
