// The behaviour that moves an actor by the movement requested for the
// update. Collision, stepping and shoves come with the collision code; until
// then the movement is applied as it is.
#pragma once

#include "actors/ActorBehaviour.h"
#include "base/x_math.h"

class CActorMover : public CActorBehaviour
{
public:
    static const char  m_IdPlaceholder;
    static const void* m_Id;

    CActorMover() : CActorBehaviour(KIND_UPDATED, m_Id, 63) {}
    void Update(CActor& actor, float dt) override;

    // The collision-aware displacement of an actor, and the same with its
    // pending movement (which it uses up); applied as they are until
    // collisions come.
    static void MoveBy(CActor& actor, const vector3& displacement);
    static void MoveByMovement(CActor& actor);
    // The actor's mover, made when it has none.
    static CActorMover* AddMover(CActor& actor);
};
