#include "links/LinkCauseIterator.h"

#include "links/Links.h"

bool CLinkCauseIterator::Begin(const CLinks* links, s16 cause)
{
    m_pLinks = links;
    m_Cause  = cause;
    m_Index  = 0;
    if (!links)
        return false;
    while (m_Index < links->Count() && links->Link(m_Index).m_Cause < cause)
        m_Index++;
    return Link() != nullptr;
}

bool CLinkCauseIterator::Next()
{
    if (!Link())
        return false;
    m_Index++;
    return Link() != nullptr;
}

const CLink* CLinkCauseIterator::Link() const
{
    if (!m_pLinks || m_Index >= m_pLinks->Count() || m_pLinks->Link(m_Index).m_Cause != m_Cause)
        return nullptr;
    return &m_pLinks->Link(m_Index);
}
