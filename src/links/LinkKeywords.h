// The keyword tables of link scripting: rows {tag, type, make} sorted by tag
// in the order of x_stricmp, searched by binary search; and the reading of
// their number keys.
#pragma once

#include "base/x_strfuncs.h"
#include "data/TextFileParser.h"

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

// A number key read as a float; a compiled file keeps whole numbers as
// integers.
inline bool GetFloat(CTextFileParser& p, const char* key, float& to)
{
    if (p != key)
        return false;
    int i = 0;
    if (p.Get(&to))
        return true;
    if (!p.Get(&i))
        return false;
    to = float(i);
    return true;
}

// A colour key written as one integer, red in the low byte, then green, blue
// and alpha.
inline bool GetPackedColour(CTextFileParser& p, const char* key, u8 (&colour)[4])
{
    int packed = 0;
    if (!p.Get(key, &packed))
        return false;
    for (int i = 0; i < 4; i++)
        colour[i] = u8(u32(packed) >> (8 * i));
    return true;
}

// A row of a member table; float rows through GetFloat, so that whole numbers
// of compiled files are taken too.
inline bool GetMember(CTextFileParser& p, void* object, const CProperty* table)
{
    const CProperty* row = p.FindProperty(table);
    if (!row)
        return false;
    if (row->type == CProperty::TYPE_FLOAT)
        return GetFloat(p, row->tag, *reinterpret_cast<float*>(static_cast<char*>(object) + row->offset));
    return p.GetProperty(object, *row);
}
} // namespace LinkKeywords
