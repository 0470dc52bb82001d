// Advances an actor's geometry every frame: the animation, its time events,
// the root motion it hands to the actor, and the end of an animation.
#pragma once

#include "actors/ActorBehaviour.h"

class CGeometry;

class CActorUpdateGeometryBehaviour : public CActorBehaviour
{
public:
    static const char  m_IdPlaceholder;
    static const void* m_Id;

    CActorUpdateGeometryBehaviour() : CActorBehaviour(KIND_UPDATED, m_Id, 0) {}

    // Installs g as the actor's geometry, deleting a different one it had;
    // the behaviour that advances it, or null when nothing was installed.
    static CActorUpdateGeometryBehaviour* AddActorUpdateGeometry(CActor& actor, CGeometry* g);
    void                                  Update(CActor& actor, float dt) override;
};
