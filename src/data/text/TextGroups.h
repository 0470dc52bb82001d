// The game's list of text groups, filled from the text index file; resolves
// text identifiers (group << 16 | message) to message text.
#pragma once

#include "base/x_types.h"
#include "data/text/TextGroup.h"

#include <vector>

class CTextGroups
{
public:
    CTextGroups();
    ~CTextGroups();
    CTextGroups(const CTextGroups&)            = delete;
    CTextGroups& operator=(const CTextGroups&) = delete;

    CTextGroup*       AddGroup(CTextGroup* group);
    CTextGroup*       AddGroup(const char* fileName);
    const CTextGroup* Find(const char* fileName) const;
    u32               FindTextId(const char* fileName, u16 number) const;
    CTextGroup*       Group(s16 number) const;
    // The empty text for identifiers below 0x10000 or naming no listed group.
    const char* Text(u32 id) const;
    // The bytes readable at Text(ID).
    u32  TextRoom(u32 id) const;
    void AddListedGroups(const char* indexFile);
    void LoadAllGroups();
    void UnloadAllGroups();

    std::vector<CTextGroup*> m_Groups; // entry 0 is always null
};
