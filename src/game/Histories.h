// Histories: the game's persistent variables, named integer items grouped in
// history files and listed by an index file. An item id holds the history
// number in its high half and the item number in its low half, both from 1.
#pragma once

#include "actors/Inventory.h"
#include "base/x_string.h"
#include "base/x_types.h"

#include <vector>

class CTextFileParser;
class CPlainTextFileParser;

// A reference to one item, as link causes, conditionals and widgets hold it.
class CHistoryItem
{
public:
    CHistoryItem() {}
    void SetHistoryItem(u32 id)
    {
        m_Id      = id;
        m_History = (s16)(id >> 16);
        m_Item    = (u16)id;
    }
    void SetNumber(u16 item)
    {
        m_Item = item;
        m_Id   = (u32)(s32)m_History << 16 | item;
    }
    // True when the current property is one of the two keys.
    bool ParseProperty(CTextFileParser& parser, const char* historyKey, const char* itemKey);

    u32 m_Id      = 0;
    s16 m_History = 0;
    u16 m_Item    = 0;
};

class CHistory : public CInventory
{
public:
    enum
    {
        FLAG_SAVE       = 1,
        FLAG_PERSISTENT = 2,
    };

    CHistory(int itemCount, const char* fileName, short number);
    ~CHistory() override;
    const char* ItemName(int item) const override;

    // Flags and default values from the item texts; values start at the default.
    void InitializeItemFlags();
    void SetItemSaveFlag(int item) { SetFlag(item, FLAG_SAVE); }
    void SetItemPersistentFlag(int item) { SetFlag(item, FLAG_PERSISTENT); }
    bool ItemSaveFlagSet(int item) const { return HasFlag(item, FLAG_SAVE); }
    bool ItemPersistentFlagSet(int item) const { return HasFlag(item, FLAG_PERSISTENT); }
    void SetItemDefaultValue(int item, int value);
    int  GetItemDefaultValue(int item) const;
    void ClearHistory();

    // The default value written in a text: the number between its last "<"
    // and last ">", 0 when there is none.
    static int DefaultFromText(const char* text);
    // The values item ITEM may hold: "(range LO to HI)" in its text, else 0
    // to the item's maximum (history values are counts, flags and numbers).
    void ItemRange(int item, s32& lo, s32& hi) const;

    s16              m_Number = 0;
    x_std::string    m_FileName;
    x_std::strings   m_ItemNames; // entry 0 is the file's first text, not an item
    CInventory*      m_pFlags = nullptr;
    std::vector<s32> m_Defaults; // entry i for item i

private:
    void SetFlag(int item, int flag);
    bool HasFlag(int item, int flag) const;
};

class CHistories
{
public:
    CHistories() {}
    // Reads the index file and every history it lists.
    explicit CHistories(const char* indexFile);
    ~CHistories() { Clear(); }
    CHistories(const CHistories&)            = delete;
    CHistories& operator=(const CHistories&) = delete;

    // Returns the number of histories added.
    int             AddByParsing(CPlainTextFileParser& index);
    void            Insert(CHistory* history);
    void            Clear();
    const CHistory* Find(const char* fileName) const;
    int             FindIndex(const char* fileName) const;
    u32             FindHistoryItem(const char* fileName, u16 item) const;
    // The history with that number, or null.
    CHistory* Get(int number) const;

    bool          Set(u32 id, int value, int useDefault, int keepFlagged);
    bool          Add(u32 id, int amount);
    int           Value(u32 id) const;
    x_std::string ItemName(u32 id) const;
    void          Reset(int keepFlagged);
    // The id with OFFSET added to its history number (kept to 16 bits).
    static u32 AdjustItemWithClone(u32 id, int offset);

    std::vector<CHistory*> m_List; // history n at index n - 1
};
