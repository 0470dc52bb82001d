/*
 * Owns the text groups and turns 32-bit identifiers into message text. A group's number is its
 * index in the list, stored in the group when it is added and used as the upper half of its
 * identifiers. Lookups split the identifier, fetch the group by index and leave the message number
 * to the group, which loads itself if need be. Entries must therefore keep their places while
 * identifiers are in use.
 */
#include "data/text/TextGroups.h"

#include "base/x_strfuncs.h"
#include "data/GameServices.h"
#include "data/PlainTextFileParser.h"

namespace
{
void GroupsNote(const char*, ...) {}
} // namespace

CTextGroups::CTextGroups()
{
    m_Groups.reserve(10);
    m_Groups.push_back(nullptr);
}

CTextGroups::~CTextGroups()
{
    for (size_t i = m_Groups.size(); i-- > 0;)
        delete m_Groups[i];
}

// The list takes ownership and deletes the group in its destructor, so the group must come from
// new and be added once.
CTextGroup* CTextGroups::AddGroup(CTextGroup* group)
{
    group->m_Number = (s16)m_Groups.size();
    m_Groups.push_back(group);
    return group;
}

CTextGroup* CTextGroups::AddGroup(const char* fileName)
{
    // A file listed twice, in whatever letter case, keeps its first group and number.
    if (const CTextGroup* found = Find(fileName))
        return const_cast<CTextGroup*>(found);
    CTextGroup* group = new CTextGroup;
    group->SetFileName(fileName);
    return AddGroup(group);
}

const CTextGroup* CTextGroups::Find(const char* fileName) const
{
    if (!fileName)
        return nullptr;
    for (const CTextGroup* g : m_Groups)
        if (g && !x_stricmp(g->m_FileName.c_str(), fileName))
            return g;
    return nullptr;
}

u32 CTextGroups::FindTextId(const char* fileName, u16 number) const
{
    const CTextGroup* g = Find(fileName);
    // Group 3 and message 7 give 0x00030007. The message number is not checked against the group,
    // and 0 means that the file is not listed.
    return g ? (u32)(u16)g->m_Number << 16 | number : 0;
}

CTextGroup* CTextGroups::Group(s16 number) const
{
    return number >= 1 && number < (s32)m_Groups.size() ? m_Groups[number] : nullptr;
}

const char* CTextGroups::Text(u32 id) const
{
    if (id < 0x10000)
        return "";
    // A group number the list does not have gets the empty text too.
    const CTextGroup* g = Group((s16)(id >> 16));
    return g ? g->Text((u16)id) : "";
}

u32 CTextGroups::TextRoom(u32 id) const
{
    // One byte is the terminator of the empty text that Text returns in the same cases.
    const CTextGroup* g = id < 0x10000 ? nullptr : Group((s16)(id >> 16));
    return g ? g->TextRoom((u16)id) : 1;
}

void CTextGroups::AddListedGroups(const char* indexFile)
{
    CPlainTextFileParser parser;
    if (!parser.Load(GameServices::DataFileName(indexFile)))
    {
        GameServices::LogWarning("Unable to load text messages index from '%s'", indexFile);
        return;
    }
    x_std::string name;
    while (parser.GetNext(&name))
    {
        AddGroup(name.c_str());
        GroupsNote("Added text group from %s: %s\n", indexFile, name.c_str());
    }
}

void CTextGroups::LoadAllGroups()
{
    // Null makes each group read its own file again, even if it is already loaded.
    for (CTextGroup* g : m_Groups)
        if (g)
            g->Load(nullptr);
}

void CTextGroups::UnloadAllGroups()
{
    for (CTextGroup* g : m_Groups)
        if (g)
            g->Unload();
}
