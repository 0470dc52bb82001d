// Links timed to an actor's own clock or to the animation it plays. An
// actor type lists them per animation file (by the CRC of the cleaned file
// name); the entry with key 0 holds the actor's own time links, its time
// being the clock's cycle. Both kinds fire on the time cause; which of them
// a given moment matches is the time cause's test.
#pragma once

#include "base/x_types.h"
#include "data/CauseTypes.h"
#include "links/PendingEvent.h"

#include <vector>

class CActor;
class CLinks;

class CAnimationLinks
{
public:
    CAnimationLinks() {}
    ~CAnimationLinks();
    CAnimationLinks(const CAnimationLinks&)            = delete;
    CAnimationLinks& operator=(const CAnimationLinks&) = delete;

    u32     m_AnimationKey = 0;
    float   m_Time         = 0.0f;
    CLinks* m_pLinks       = nullptr; // owned
};

// Owns its entries.
class CAnimationLinksList : public std::vector<CAnimationLinks*>
{
public:
    CAnimationLinksList() {}
    ~CAnimationLinksList();
    CAnimationLinksList(const CAnimationLinksList&)            = delete;
    CAnimationLinksList& operator=(const CAnimationLinksList&) = delete;
};

// One actor's progress through its time links.
class CTimeEvents
{
public:
    enum
    {
        PROCESSING_NONE           = 0,
        PROCESSING_ACTOR_TIME     = 1,
        PROCESSING_ANIMATION_TIME = 2,
    };

    explicit CTimeEvents(CAnimationLinksList* list);

    // The actor time links and their cycle from the list's key-0 entry;
    // nothing changes without one.
    void SetTimeLinksListPtr();
    // The links listed under the animation's key, or none.
    void SetCurrentAnimationLinks(u32 animationKey);
    // Runs the pending events, then advances the actor's clock by dt (once
    // round the cycle at most) and triggers the actor time links.
    void UpdateTimeEvents(CActor& actor, float dt);
    // A different animation selects the links listed under animationKey;
    // the animation links are triggered when the two times differ.
    void UpdateAnimationEvents(CActor& actor, float previousTime, float currentTime, int animation,
                               u32 animationKey = 0);
    // Each fires its links on the time cause for the actor, when there are any.
    void TriggerActorTimeLinks(CActor* actor);
    void TriggerAnimationLinks(CActor* actor);

    CAnimationLinksList* m_pList;
    const CLinks*        m_pActorLinks           = nullptr;
    const CLinks*        m_pAnimationLinks       = nullptr;
    float                m_Cycle                 = 0.0f;
    int                  m_CurrentIndex          = -1;
    int                  m_ProcessingState       = PROCESSING_NONE; // keeps its last value
    float                m_PreviousActorTime     = 0.0f;
    float                m_CurrentActorTime      = 0.0f;
    float                m_PreviousAnimationTime = 0.0f;
    float                m_CurrentAnimationTime  = 0.0f;
    CPendingLinkEvents   m_PendingEvents;

private:
    void Trigger(CActor& actor, const CLinks* links, int state);
};
