// A table of integer items numbered from 1, each with an upper bound; the
// base of the history files.
#pragma once

#include "base/x_types.h"

#include <vector>

class CInventoryItem
{
public:
    enum
    {
        NO_MAXIMUM = 2147483647
    };
    // Every write is clamped to the maximum; there is no lower bound.
    void SetValue(int value)
    {
        m_Value = value;
        Clamp();
    }
    void SetMax(int max)
    {
        m_Max = max;
        Clamp();
    }
    void Clamp()
    {
        if (m_Max < m_Value)
            m_Value = m_Max;
    }

    s32 m_Value = 0;
    s32 m_Max   = NO_MAXIMUM;
};

class CInventory
{
public:
    explicit CInventory(int count) : m_Items(count > 0 ? (size_t)count : 0) {}
    virtual ~CInventory() {}
    virtual const char* ItemName(int) const { return nullptr; }
    // The 1-based number of the first item so named (any case), 0 when none.
    virtual int ItemId(const char* name) const;

    // Items first to last (those in the table) set to 0, then clamped.
    void                  Clear(int first, int last);
    int                   Count() const { return (int)m_Items.size(); }
    bool                  IsItem(int item) const { return item >= 1 && item <= Count(); }
    CInventoryItem&       Item(int item) { return m_Items[item - 1]; }
    const CInventoryItem& Item(int item) const { return m_Items[item - 1]; }

    std::vector<CInventoryItem> m_Items; // item i at index i - 1
};
