// Messages between actors and the actor's time events.
#include "actors/Actor.h"
#include "actors/ActorTypeInfo.h"
#include "actors/ActorUpdateTimeEventsBehaviour.h"
#include "links/TimeEvents.h"

int CActor::SendMessageFrom(CActor* from, CActor* to, int message, const void* a, const void* b)
{
    // Without a receiver the answer is 0, which the sender cannot tell from a handler that
    // returned 0.
    return to ? to->HandleMessage(from, message, a, b) : 0;
}

void CActor::SetAnimationLinksList(CAnimationLinksList* list)
{
    CActorUpdateTimeEventsBehaviour::AddActorUpdateTimeEvents(*this, list);
}

void CActor::SetTimeEvents(CTimeEvents* events)
{
    // Handing in the object already held must stop here, or the delete below would leave the actor
    // pointing at freed memory.
    if (events == m_pTimeEvents)
        return;
    // The actor owns its time events, so a caller gives up the pointer it passes; passing null
    // just drops the old ones.
    delete m_pTimeEvents;
    m_pTimeEvents = events;
}

float CActor::PreviousAnimationTime() const { return m_pTimeEvents ? m_pTimeEvents->m_PreviousAnimationTime : 0.0f; }
float CActor::CurrentAnimationTime() const { return m_pTimeEvents ? m_pTimeEvents->m_CurrentAnimationTime : 0.0f; }
float CActor::PreviousActorTime() const { return m_pTimeEvents ? m_pTimeEvents->m_PreviousActorTime : 0.0f; }
float CActor::CurrentActorTime() const { return m_pTimeEvents ? m_pTimeEvents->m_CurrentActorTime : 0.0f; }

bool CActor::ProcessingAnimationTimeLinks() const
{
    return m_pTimeEvents && m_pTimeEvents->m_ProcessingState == CTimeEvents::PROCESSING_ANIMATION_TIME;
}

void CActor::UpdateTimeEvents(float dt)
{
    if (m_pTimeEvents)
        m_pTimeEvents->UpdateTimeEvents(*this, dt);
}

// The links of an animation are listed under the key of its file.
void CActor::UpdateAnimationTimeEvents(CActor& actor, float previousTime, float currentTime, int animation)
{
    // Used without a null check, so the actor must already have time events.
    CTimeEvents& events = *actor.m_pTimeEvents;
    u32          key    = 0;
    // The key stays 0 when the animation is already the current one or its index is outside the
    // type's list: with 3 files, both -1 and 3 give 0.
    if (animation != events.m_CurrentIndex && actor.m_pTypeInfo && animation >= 0 &&
        animation < (int)actor.m_pTypeInfo->m_AnimationFiles.size())
        key = CActorTypeInfo::AnimationKey(
            actor.m_pTypeInfo->m_AnimationFiles[(size_t)animation].m_AnimationFile.c_str());
    events.UpdateAnimationEvents(actor, previousTime, currentTime, animation, key);
}
