/*
 * Keeps links sorted by cause, so that Trigger applies the events of one cause in the order they
 * were added and stops at the first higher cause.
 */
#include "links/Links.h"

#include "links/LinkEvent.h"

CLinks::~CLinks()
{
    for (CLink& l : m_Links)
        delete l.m_pEvent;
}

void CLinks::AddLink(s16 cause, CLinkEvent* event)
{
    auto at = m_Links.begin();
    while (at != m_Links.end() && at->m_Cause <= cause)
        ++at;
    m_Links.insert(at, CLink{cause, event});
    // Causes outside 0 to 31 get no bit, so the mask says nothing about them.
    if (cause >= 0 && cause < 32)
        m_CauseMask |= 1u << cause;
}

CPendingEvent* CLinks::Trigger(s16 cause, CLevel*, CActor* other, CActor* actor, const void*, CRechargingCause*&) const
{
    for (const CLink& l : m_Links)
    {
        if (l.m_Cause > cause)
            break;
        if (l.m_Cause == cause && l.m_pEvent)
            l.m_pEvent->Apply(actor, actor, other);
    }
    return nullptr;
}
