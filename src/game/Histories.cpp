#include "game/Histories.h"

#include "base/x_strfuncs.h"

CHistories::~CHistories()
{
    for (CHistory* h : m_List)
        delete h;
}

CHistory* CHistories::Add(const char* fileName, s32 itemCount)
{
    CHistory* h   = new CHistory;
    h->m_FileName = fileName;
    h->m_Items.resize(itemCount > 0 ? (size_t)itemCount : 0);
    m_List.push_back(h);
    h->m_Number = (s16)m_List.size();
    return h;
}

const CHistory* CHistories::Find(const char* fileName) const
{
    for (const CHistory* h : m_List)
        if (fileName && !x_stricmp(h->m_FileName.c_str(), fileName))
            return h;
    return nullptr;
}

const CHistory* CHistories::Get(s32 number) const
{
    return number >= 1 && number <= (s32)m_List.size() ? m_List[number - 1] : nullptr;
}

u32 CHistories::AdjustItemWithClone(u32 id, int offset)
{
    return (u32)(u16)((id >> 16) + offset) << 16 | (id & 0xFFFF);
}
