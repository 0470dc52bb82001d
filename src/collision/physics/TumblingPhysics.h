// Spins an actor about a fixed world axis, without collision.
#pragma once

#include "actors/ActorBehaviour.h"
#include "base/x_math.h"

class CTumblingPhysics : public CActorBehaviour
{
public:
    static const char  m_IdPlaceholder;
    static const void* m_Id;

    CTumblingPhysics() : CActorBehaviour(KIND_UPDATED, m_Id, 0) {}
    void Update(CActor& actor, float dt) override;

    static CTumblingPhysics* AddTumblingPhysics(CActor& actor);

    vector3 m_Axis{1.0f, 0.0f, 0.0f};
    float   m_Speed = 0.0f; // radians per second
};
