// Walks the links of one cause type in a list.
#pragma once

#include "base/x_types.h"

class CLinks;
class CLink;

class CLinkCauseIterator
{
public:
    // Places the iterator on the first link of that type (any link for 0);
    // false when there is none or no list.
    bool                Begin(const CLinks* links, s16 type);
    CLinkCauseIterator& operator++();
    const CLink*        Link() const { return m_pCurrent; }

private:
    bool Matches(const CLink* link) const;

    s16          m_CauseType = 0;
    const CLink* m_pCurrent  = nullptr;
};
