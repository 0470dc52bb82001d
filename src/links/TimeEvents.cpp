/*
 * Fires links on the time cause from two clocks: the actor's own, which runs round a cycle, and
 * the animation's, whose times the caller passes in. Both store a previous and a current time and
 * end in the private Trigger, which notes the kind of clock and keeps any pending events it gets
 * back. Those are worked off in UpdateTimeEvents, which therefore has to run even for an actor
 * that has animation links only.
 */
#include "links/TimeEvents.h"

#include "actors/Actor.h"
#include "actors/ActorLinks.h"
#include "data/GameServices.h"
#include "links/Link.h"

CAnimationLinks::~CAnimationLinks() { delete m_pLinks; }

CAnimationLinksList::~CAnimationLinksList()
{
    for (CAnimationLinks* l : *this)
        delete l;
}

CTimeEvents::CTimeEvents(CAnimationLinksList* list) : m_pList(list) { SetTimeLinksListPtr(); }

void CTimeEvents::SetTimeLinksListPtr()
{
    if (!m_pList)
        return;
    for (const CAnimationLinks* l : *m_pList)
        if (l && l->m_AnimationKey == 0)
        {
            // A cycle that is not positive would never bring the clock back.
            if (!(l->m_Time > 0.0f))
            {
                // The negated test catches NaN too. The first key-0 entry decides, so a later one
                // is not tried.
                GameServices::LogWarning("Actor time links need a positive cycle time, not %g", double(l->m_Time));
                return;
            }
            m_pActorLinks = l->m_pLinks;
            m_Cycle       = l->m_Time;
            return;
        }
}

void CTimeEvents::SetCurrentAnimationLinks(u32 animationKey)
{
    m_pAnimationLinks = nullptr;
    // Key 0 is the actor's own clock, never an animation's.
    if (!m_pList || animationKey == 0)
        return;
    for (const CAnimationLinks* l : *m_pList)
        if (l && l->m_AnimationKey == animationKey)
        {
            m_pAnimationLinks = l->m_pLinks;
            return;
        }
}

// Each trigger starts a recharge chain of its own and drops it afterwards.
void CTimeEvents::Trigger(CActor& actor, const CLinks* links, int state)
{
    // Set before the links are visited, so that code they run can tell which clock is being
    // processed.
    m_ProcessingState            = state;
    CRechargingCause* recharging = nullptr;
    CPendingEvent*    pending =
        links->Trigger(CAUSE_TIME, CActorLinks::LevelOf(actor), &actor, &actor, nullptr, recharging);
    CRechargingLinkCauses dropped;
    dropped.Add(recharging);
    if (pending)
        m_PendingEvents.Add(pending);
}

void CTimeEvents::TriggerActorTimeLinks(CActor* actor)
{
    if (actor && m_pActorLinks)
        Trigger(*actor, m_pActorLinks, PROCESSING_ACTOR_TIME);
}

void CTimeEvents::TriggerAnimationLinks(CActor* actor)
{
    if (actor && m_pAnimationLinks)
        Trigger(*actor, m_pAnimationLinks, PROCESSING_ANIMATION_TIME);
}

void CTimeEvents::UpdateTimeEvents(CActor& actor, float dt)
{
    // Comes before the early return, so delays run out without a clock too, and before the
    // trigger, so events started in this call do not lose dt at once.
    if (!m_PendingEvents.IsEmpty())
        m_PendingEvents.Update(dt, CActorLinks::LevelOf(actor), &actor);
    if (!m_pActorLinks || dt <= 0.0f)
        return;
    m_CurrentActorTime += dt;
    // With a cycle of 2, a time of 1.75 and a dt of 0.5, the clock reaches 2.25 and wraps to 0.25.
    if (m_CurrentActorTime > m_Cycle)
        m_CurrentActorTime -= m_Cycle;
    TriggerActorTimeLinks(&actor);
    // Moved up only after the trigger, so the links see the whole step; a previous time above the
    // current one marks a wrap.
    m_PreviousActorTime = m_CurrentActorTime;
}

void CTimeEvents::UpdateAnimationEvents(CActor& actor, float previousTime, float currentTime, int animation,
                                        u32 animationKey)
{
    // Only a new index looks up links again; a changed key under the same index is ignored.
    if (animation != m_CurrentIndex)
    {
        m_CurrentIndex = animation;
        SetCurrentAnimationLinks(animationKey);
    }
    m_PreviousAnimationTime = previousTime;
    m_CurrentAnimationTime  = currentTime;
    if (previousTime != currentTime)
        TriggerAnimationLinks(&actor);
}
