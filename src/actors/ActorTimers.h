// The actor's timers: the general timer and the numbered timers, which tell
// the actor when they run out; the hide timer, the time left before a hidden
// actor shows itself again (-1 while hidden for good, 0 when not running);
// and the hold timer, the time left before a held actor is released.
#pragma once

#include "actors/ActorBehaviour.h"

#include <vector>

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
    // Seconds until HandleTimer; 0 or less never fires.
    void  SetTimer(float seconds) { m_Timer = seconds; }
    void  Update(CActor& actor, float dt) override;
    char* Summarize(char* buffer, int size) const override;

    // A positive time starts the hold timer (which releases the actor when it
    // runs out); anything else stops it.
    void SetHoldTimer(CActor& actor, float seconds);

    float              m_HideTime = 0.0f;
    float              m_HoldTime = 0.0f;
    float              m_Timer    = 0.0f;
    std::vector<float> m_NumberedTimers; // timer n is element n - 1
};
