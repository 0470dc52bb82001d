// The behaviour that moves an actor by the movement requested for the
// update. Collision, stepping and shoves come with the collision code; until
// then the movement is applied as it is.
#pragma once

#include "actors/ActorBehaviour.h"

class CActorMover : public CActorBehaviour
{
public:
    static const char  m_IdPlaceholder;
    static const void* m_Id;

    CActorMover() : CActorBehaviour(KIND_UPDATED, m_Id, 63) {}
    void Update(CActor& actor, float dt) override;

    // The actor's mover, made when it has none.
    static CActorMover* AddMover(CActor& actor);
};
