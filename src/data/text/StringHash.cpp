/*
 * Folds and hashes names, and keeps lower-case copies beside their hashes.
 */
#include "data/text/StringHash.h"

u32 simple_string_hash(const char* name)
{
    u32 h = 0;
    for (const char* p = name; *p; ++p)
    {
        u32 c = (u32)(s32)(s8)*p;
        if (c >= 'A' && c <= 'Z')
            c += 32;
        // A rotation by 7 mixes in each byte: "ab" gives 0x61, then 0x30E2.
        h = (h << 7) | (c ^ (h >> 25));
    }
    return h;
}

CHashedString& CHashedString::operator=(const char* name)
{
    m_Hash = name;
    if (name)
    {
        m_String = name;
        m_String.x_to_lower();
    }
    else
        m_String.clear();
    return *this;
}
