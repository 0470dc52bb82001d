/*
 * Counts an actor's timers down on each update and tells the actor when one runs out. Starting the
 * hide or hold timer also sets a bit in the actor's private flags, and Update goes by that bit,
 * not by the stored time, to decide whether the hold timer runs. The hide time is stored here but
 * not counted down.
 */
#include "actors/ActorTimers.h"

#include "actors/Actor.h"

#include <cstdio>

const char  CActorTimers::m_IdPlaceholder = 0;
const void* CActorTimers::m_Id            = &CActorTimers::m_IdPlaceholder;

CActorTimers* CActorTimers::AddTimers(CActor& actor) { return actor.FindOrAddBehaviour<CActorTimers>(KIND_UPDATED); }

void CActorTimers::SetHideTimer(CActor& actor, float seconds)
{
    m_HideTime = seconds;
    if (seconds > 0.0f)
        actor.m_PrivateFlags |= CActor::PRIVATE_HIDE_TIMER;
}

void CActorTimers::SetHoldTimer(CActor& actor, float seconds)
{
    m_HoldTime = seconds;
    if (seconds > 0.0f)
        actor.m_PrivateFlags |= CActor::PRIVATE_HOLD_TIMER;
    else
        actor.m_PrivateFlags &= ~u32(CActor::PRIVATE_HOLD_TIMER);
}

// The general timer, the numbered timers in order, then the hold timer. A
// timer that runs out stays at 0 until it is set again.
void CActorTimers::Update(CActor& actor, float dt)
{
    if (m_Timer > 0.0f)
    {
        m_Timer -= dt;
        if (m_Timer <= 0.0f)
        {
            // Zeroed before the call, so a handler that sets the timer again keeps its new time.
            m_Timer = 0.0f;
            actor.HandleTimer();
        }
    }
    for (size_t i = 0; i < m_NumberedTimers.size(); ++i)
    {
        float& t = m_NumberedTimers[i];
        if (t > 0.0f)
        {
            t -= dt;
            if (t <= 0.0f)
            {
                // As above; t is not used after the call, and the size is read again on the next
                // pass.
                t = 0.0f;
                actor.HandleTimerN((int)i + 1);
            }
        }
    }
    if (!(actor.m_PrivateFlags & CActor::PRIVATE_HOLD_TIMER))
        return;
    m_HoldTime -= dt;
    if (m_HoldTime <= 0.0f)
    {
        m_HoldTime = 0.0f;
        actor.Release();
    }
}

char* CActorTimers::Summarize(char* buffer, int size) const
{
    if (m_Timer == 0.0f)
        return CActorBehaviour::Summarize(buffer, size);
    return SummaryAppend(buffer, buffer + size, "Timer[ %6.2f]", (double)m_Timer);
}
