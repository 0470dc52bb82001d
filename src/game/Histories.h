// Histories: the game's persistent variables, numbered items in files. Only
// what text substitutions read is here so far: finding a history by file
// name, its items' current values, and clone offsets on item ids.
#pragma once

#include "base/x_string.h"
#include "base/x_types.h"

#include <vector>

struct CHistoryValue
{
    s32 m_Value = 0; // the item's current value
};

class CHistory
{
public:
    s16                        m_Number = 0; // its index in the list + 1
    x_std::string              m_FileName;
    std::vector<CHistoryValue> m_Items; // item n is m_Items[n - 1]
};

class CHistoryItem
{
public:
    CHistoryItem() {}
    void SetHistoryItem(u32 id)
    {
        m_Id      = id;
        m_History = (s16)(id >> 16);
        m_Item    = (s16)id;
    }
    u32 m_Id      = 0;
    s16 m_History = 0;
    s16 m_Item    = 0;
};

class CHistories
{
public:
    ~CHistories();
    // Appends a history and numbers it.
    CHistory*       Add(const char* fileName, s32 itemCount);
    const CHistory* Find(const char* fileName) const;
    // The history with that number, or null.
    const CHistory* Get(s32 number) const;
    // The id with OFFSET added to its history number (kept to 16 bits).
    static u32 AdjustItemWithClone(u32 id, int offset);

    std::vector<CHistory*> m_List; // indexed by history number - 1
};
