// Events left behind by a start because of a delay or repetitions: each
// counts down its time and applies its event when it runs out, until its
// repetitions are used up. An actor holds its pending events in a list that
// it updates every frame.
#pragma once

#include "base/safe_ptr.h"
#include "base/x_types.h"
#include "game/GameAllocator.h"

class CActor;
class CLevel;
class CLinkEvent;

class CPendingEvent : public CGameClassAllocator
{
public:
    CPendingEvent(const CLinkEvent* event, CActor* other, s8 repetitions);
    CPendingEvent(const CPendingEvent&)            = delete;
    CPendingEvent& operator=(const CPendingEvent&) = delete;

    // True while the record stays in its list.
    bool Update(float seconds, CLevel& level, CActor* owner);

    static void AddToBack(CPendingEvent*& head, CPendingEvent* chain, bool addedDuringUpdate);
    void        AddToBack(CPendingEvent* chain);

    const CLinkEvent* m_pEvent;
    f32               m_TimeLeft;
    safe_ptr<CActor>  m_Other;
    CPendingEvent*    m_pNext = nullptr;
    s8                m_Repetitions; // negative: endless
    u8                m_AddedDuringUpdate = 0;

private:
    void Vary();
};

class CPendingLinkEvents
{
public:
    CPendingLinkEvents() {}
    CPendingLinkEvents(const CPendingLinkEvents&)            = delete;
    CPendingLinkEvents& operator=(const CPendingLinkEvents&) = delete;
    ~CPendingLinkEvents() { clear(); }

    void Add(CPendingEvent* chain);
    void Update(float seconds, CLevel& level, CActor* owner);
    void clear();
    // Each record is dropped at its next update without acting again.
    void EndCurrentEvents();
    bool IsEmpty() const { return m_pHead == nullptr; }

    CPendingEvent* m_pHead = nullptr;

    static CPendingLinkEvents* m_PendingEventsBeingUpdated;
};
