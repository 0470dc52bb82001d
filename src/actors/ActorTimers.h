// The actor's timers: the hide timer, the time left before a hidden actor
// shows itself again (-1 while hidden for good, 0 when not running), and the
// hold timer, the time left before a held actor is released.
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

    // A positive time starts the hold timer (which releases the actor when it
    // runs out); anything else stops it.
    void SetHoldTimer(CActor& actor, float seconds);
    void Update(CActor& actor, float dt) override;

    float m_HideTime = 0.0f;
    float m_HoldTime = 0.0f;
};
