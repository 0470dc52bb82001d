/*
 * Steps through a list of links and stops at those whose cause has the wanted type; Begin and the
 * increment both leave the iterator on a match or on null.
 */
#include "links/LinkCauseIterator.h"

#include "links/Link.h"

bool CLinkCauseIterator::Matches(const CLink* link) const
{
    // Type 0 matches without reading the link's cause at all.
    return m_CauseType == 0 || link->m_pCause->m_CauseType == m_CauseType;
}

bool CLinkCauseIterator::Begin(const CLinks* links, s16 type)
{
    m_CauseType = type;
    m_pCurrent  = links ? links->m_pHead : nullptr;
    while (m_pCurrent && !Matches(m_pCurrent))
        m_pCurrent = m_pCurrent->m_pNext;
    return m_pCurrent != nullptr;
}

CLinkCauseIterator& CLinkCauseIterator::operator++()
{
    if (m_pCurrent)
        for (m_pCurrent = m_pCurrent->m_pNext; m_pCurrent && !Matches(m_pCurrent); m_pCurrent = m_pCurrent->m_pNext)
        {
        }
    return *this;
}
