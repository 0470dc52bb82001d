// The keyword tables of link scripting: rows {tag, type, make} sorted by tag
// in the order of x_stricmp, searched by binary search.
#pragma once

#include "base/x_strfuncs.h"

namespace LinkKeywords
{
template <class Row> const Row* Find(const Row* rows, int count, const char* tag)
{
    if (!tag)
        return nullptr;
    int lo = 0, hi = count - 1;
    while (lo <= hi)
    {
        int mid = (lo + hi) / 2;
        int c   = x_stricmp(tag, rows[mid].tag);
        if (c == 0)
            return &rows[mid];
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return nullptr;
}
} // namespace LinkKeywords
