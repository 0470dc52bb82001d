/*
 * Counts down delayed and repeated link events and applies each to its targets when its time runs
 * out. The list's Update walks the records, lets each update itself, and unlinks and deletes those
 * that report they are finished. An applied event may add records to the list being walked; the
 * shared m_PendingEventsBeingUpdated lets Add notice this and flag them.
 */
#include "links/PendingEvent.h"

#include "actors/Actor.h"
#include "base/x_random.h"
#include "links/LinkChain.h"
#include "links/LinkEvent.h"

CPendingLinkEvents* CPendingLinkEvents::m_PendingEventsBeingUpdated = nullptr;

CPendingEvent::CPendingEvent(const CLinkEvent* event, CActor* other, s8 repetitions)
    : m_pEvent(event), m_TimeLeft(event->m_Delay), m_Other(other), m_Repetitions(repetitions)
{
    Vary();
}

// Varies the time left by up to the event's variance, in per cent.
void CPendingEvent::Vary()
{
    int v = m_pEvent->m_Variance;
    // A draw of 25 turns 2 seconds into 2.5, and -25 into 1.5.
    if (v >= 1)
        m_TimeLeft += m_TimeLeft * float(x_irand(-v, v)) / 100.0f;
}

bool CPendingEvent::Update(float seconds, CLevel& level, CActor* owner)
{
    m_TimeLeft -= seconds;
    bool alive = m_Repetitions != 0;
    // One long frame can fire several times: with a delay of 0.5, 0.25 left and a frame of 1
    // second, the time goes -0.75, -0.25, 0.25, which is two firings.
    while (m_TimeLeft <= 0.0f && alive)
    {
        const CLinkEvent& e = *m_pEvent;
        // A negative probability is a percentage to draw against: -30 applies on a draw of 30 or
        // less. A failed draw still uses up a repetition.
        if (e.m_Probability >= 0 || x_irand(0, 100) <= -int(e.m_Probability))
            CLinkEvents::ApplyToTargets(e, 1, level, m_Other.get(), owner);
        if (m_Repetitions > 0 && --m_Repetitions == 0)
            alive = false;
        else
        {
            m_TimeLeft += e.m_Delay;
            Vary();
        }
    }
    return alive;
}

void CPendingEvent::AddToBack(CPendingEvent*& head, CPendingEvent* chain, bool addedDuringUpdate)
{
    if (!chain)
        return;
    if (addedDuringUpdate)
        for (CPendingEvent* p = chain; p; p = p->m_pNext)
            p->m_AddedDuringUpdate = 1;
    LinkChain::AddToBackOfList(head, chain);
}

void CPendingEvent::AddToBack(CPendingEvent* chain) { LinkChain::AddToBack(this, chain); }

void CPendingLinkEvents::Add(CPendingEvent* chain)
{
    CPendingEvent::AddToBack(m_pHead, chain, m_PendingEventsBeingUpdated == this);
}

void CPendingLinkEvents::Update(float seconds, CLevel& level, CActor* owner)
{
    // Restored at the end, so that updating another actor's list from inside this walk does not
    // make this one look idle.
    CPendingLinkEvents* was     = m_PendingEventsBeingUpdated;
    m_PendingEventsBeingUpdated = this;
    // Records appended while the walk runs are flagged and wait a pass.
    CPendingEvent** link = &m_pHead;
    while (CPendingEvent* p = *link)
    {
        if (p->m_AddedDuringUpdate)
        {
            p->m_AddedDuringUpdate = 0;
            link                   = &p->m_pNext;
        }
        else if (p->Update(seconds, level, owner))
            link = &p->m_pNext;
        else
        {
            *link = p->m_pNext;
            // The link stays where it is, as it already points to the following record.
            delete p;
        }
    }
    m_PendingEventsBeingUpdated = was;
}

void CPendingLinkEvents::clear() { LinkChain::DeleteAll(m_pHead); }

// Deletes nothing itself, so a walk in progress keeps valid pointers.
void CPendingLinkEvents::EndCurrentEvents()
{
    for (CPendingEvent* p = m_pHead; p; p = p->m_pNext)
        p->m_Repetitions = 0;
}
