#include "actors/ActorTimers.h"

#include "actors/Actor.h"

const char  CActorTimers::m_IdPlaceholder = 0;
const void* CActorTimers::m_Id            = &CActorTimers::m_IdPlaceholder;

CActorTimers* CActorTimers::AddTimers(CActor& actor)
{
    if (CActorBehaviour* b = actor.FindBehaviour(KIND_UPDATED, m_Id))
        return static_cast<CActorTimers*>(b);
    return static_cast<CActorTimers*>(actor.AddBehaviour(new CActorTimers));
}

void CActorTimers::SetHideTimer(CActor& actor, float seconds)
{
    m_HideTime = seconds;
    if (seconds > 0.0f)
        actor.m_PrivateFlags |= CActor::PRIVATE_HIDE_TIMER;
}
