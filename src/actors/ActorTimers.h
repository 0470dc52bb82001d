// The actor's timers. Only the hide timer exists so far: the time left
// before a hidden actor shows itself again (-1 while hidden for good, 0 when
// not running).
#pragma once

#include "actors/ActorBehaviour.h"

class CActorTimers : public CActorBehaviour
{
public:
    static const char  m_IdPlaceholder;
    static const void* m_Id;

    CActorTimers() : CActorBehaviour(KIND_UPDATED, m_Id, 0) {}

    static CActorTimers* AddTimers(CActor& actor);
    // Stores the time left; a positive time marks the actor's hide timer as
    // running.
    void SetHideTimer(CActor& actor, float seconds);

    float m_HideTime = 0.0f;
};
