// The behaviour that spends, once per frame and after the actor's other
// updated behaviours, what happened to the actor during the frame: shoves,
// the pending movement (with collision and stepping), constant spin and
// angular physics.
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
    // pending movement (which it uses up).
    static void MoveBy(CActor& actor, const vector3& displacement);
    static void MoveByMovement(CActor& actor);
    // The actor's mover, made when it has none.
    static CActorMover* AddMover(CActor& actor);
};
