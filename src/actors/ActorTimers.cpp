#include "actors/ActorTimers.h"

#include "actors/Actor.h"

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

void CActorTimers::Update(CActor& actor, float dt)
{
    if (!(actor.m_PrivateFlags & CActor::PRIVATE_HOLD_TIMER))
        return;
    m_HoldTime -= dt;
    if (m_HoldTime <= 0.0f)
    {
        m_HoldTime = 0.0f;
        actor.Release();
    }
}
