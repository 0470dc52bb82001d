// Walks the links of one cause number.
#pragma once

#include "base/x_types.h"

class CLinks;
struct CLink;

class CLinkCauseIterator
{
public:
    // Places the iterator on the first link of that cause; false when there
    // is none (or no links).
    bool Begin(const CLinks* links, s16 cause);
    // Moves to the next link of the same cause; false past the last.
    bool Next();
    // The link at hand, null when none.
    const CLink* Link() const;

private:
    const CLinks* m_pLinks = nullptr;
    int           m_Index  = 0;
    s16           m_Cause  = 0;
};
