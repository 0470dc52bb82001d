/*
 * Loads the game's history variables and serves reads and writes of them by packed 32-bit id. The
 * index file names the history files; each one's texts give its items their names, flags and
 * starting values, and its number is its place in the list plus one. Set, Add, Value and ItemName
 * split an id into its two halves, and Get turns the upper one into a history or null. In Set and
 * Add, item 0 stands for the whole history. Flags sit in a second inventory with the same
 * numbering, which lets a reset spare flagged items.
 */
#include "game/Histories.h"

#include "base/x_numparse.h"
#include "base/x_printf.h"
#include "base/x_strfuncs.h"
#include "data/GameServices.h"
#include "data/PlainTextFileParser.h"
#include "data/TextFileParser.h"
#include "data/text/TextKeyValues.h"
#include "game/Game.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
__attribute__((format(printf, 3, 4))) void Format(char* out, int size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    x_vsnprintf(out, size, format, args);
    va_end(args);
}
} // namespace

// ---- CHistoryItem ----

bool CHistoryItem::ParseProperty(CTextFileParser& parser, const char* historyKey, const char* itemKey)
{
    // The two keys may come in either order, because each branch rebuilds m_Id from both halves.
    // History 3 with item 7 gives 0x00030007. An empty history value still counts as handled but
    // leaves the reference as it was.
    if (parser == historyKey)
    {
        const char* value = parser.Value();
        if (value && *value)
        {
            const CHistory* h = g_Game && g_Game->m_pHistories ? g_Game->m_pHistories->Find(value) : nullptr;
            // An unknown file gives history number 0, which Get refuses because numbers start at
            // 1.
            m_History         = h ? h->m_Number : 0;
            if (!h)
                GameServices::LogWarning("History property - history file not found: %s", value);
            m_Id = (u32)(s32)m_History << 16 | m_Item;
        }
        return true;
    }
    if (parser == itemKey)
    {
        // A compiled file may hold the item as an integer instead of text. With neither, the item
        // becomes 0.
        int         item  = 0;
        const char* value = parser.Value();
        if (value && *value)
            item = x_atoi(value);
        else if (parser.IsCompiled() && !parser.GetInteger(&item))
            item = 0;
        SetNumber((u16)item);
        return true;
    }
    return false;
}

// ---- CHistory ----

CHistory::CHistory(int itemCount, const char* fileName, short number)
    : CInventory(itemCount), m_Number(number), m_FileName(fileName ? fileName : ""),
      m_pFlags(new CInventory(itemCount)), m_Defaults((size_t)(itemCount > 0 ? itemCount : 0) + 1, 0)
{
}

// The flag inventory is made in the constructor and owned by this history alone.
CHistory::~CHistory() { delete m_pFlags; }

const char* CHistory::ItemName(int item) const
{
    // An item without a text gives an empty string, not null, so callers can build a string from
    // the result directly.
    return item >= 0 && item < m_ItemNames.size() ? m_ItemNames[item].c_str() : "";
}

// Looks from the end of the text, so earlier brackets are ignored: "Keys <gold> <3>" gives 3. An
// empty pair "<>" or a ">" before the "<" gives 0.
int CHistory::DefaultFromText(const char* text)
{
    const char* open  = std::strrchr(text, '<');
    const char* close = std::strrchr(text, '>');
    // At least one character between the brackets.
    if (!open || !close || close - open < 2)
        return 0;
    const std::string number(open + 1, close);
    return x_atoi(number.c_str());
}

void CHistory::ItemRange(int item, s32& lo, s32& hi) const
{
    lo                = 0;
    hi                = IsItem(item) ? Item(item).m_Max : CInventoryItem::NO_MAXIMUM;
    const char* text  = ItemName(item);
    const char* range = text ? std::strstr(text, "(range ") : nullptr;
    int         a = 0, b = 0;
    // Both numbers must be read and be in order, or the limits set above stay. The item's own
    // maximum still caps the top: "(range 1 to 5)" on an item with maximum 3 gives 1 to 3.
    if (range && std::sscanf(range, "(range %d to %d)", &a, &b) == 2 && a <= b)
    {
        lo = a;
        hi = b < hi ? b : hi;
    }
}

void CHistory::InitializeItemFlags()
{
    // m_ItemNames must be filled before this runs. The loop starts at 1 because text 0 belongs to
    // no item.
    for (int i = 1; i <= Count(); ++i)
    {
        std::string text = ItemName(i);
        // Only this copy is lowered, so the markers match in any case while the stored name keeps
        // its own.
        for (char& c : text)
            c = (char)std::tolower((unsigned char)c);
        // The bracket is left open here, so "(saved)" matches too, while "(persistent)" must
        // appear whole.
        if (text.find("(save") != std::string::npos)
            SetItemSaveFlag(i);
        if (text.find("(persistent)") != std::string::npos)
            SetItemPersistentFlag(i);
        SetItemDefaultValue(i, DefaultFromText(text.c_str()));
        Item(i).SetValue(m_Defaults[i]);
    }
}

void CHistory::SetFlag(int item, int flag)
{
    // The bit is added to those already set, so an item can be both saved and persistent (1 | 2 =
    // 3). The flag inventory has the same item count, so one check covers both.
    if (IsItem(item))
        m_pFlags->Item(item).SetValue(m_pFlags->Item(item).m_Value | flag);
}

// A number that is no item answers false, which lets Set ask about flags before it checks the
// item's range.
bool CHistory::HasFlag(int item, int flag) const { return IsItem(item) && (m_pFlags->Item(item).m_Value & flag) != 0; }

void CHistory::SetItemDefaultValue(int item, int value)
{
    if (IsItem(item))
        m_Defaults[item] = value;
}

int CHistory::GetItemDefaultValue(int item) const { return IsItem(item) ? m_Defaults[item] : 0; }

void CHistory::ClearHistory()
{
    // Writes 0 and not the defaults; the flags and the stored defaults stay.
    for (CInventoryItem& item : m_Items)
        item.SetValue(0);
}

// ---- CHistories ----

CHistories::CHistories(const char* indexFile)
{
    CPlainTextFileParser parser;
    if (parser.Load(GameServices::DataFileName(indexFile)))
        AddByParsing(parser);
    else
        GameServices::LogWarning("Unable to load history index from '%s'", indexFile);
}

int CHistories::AddByParsing(CPlainTextFileParser& index)
{
    int           added = 0;
    x_std::string name;
    while (index.GetNext(&name))
    {
        x_std::strings texts;
        int            maxKey = 0;
        // Reads the texts and warns about duplicate or missing keys.
        const int count = TextKeyValues::ParseKeyValuePairs(name.c_str(), maxKey, &texts);
        // A skipped file takes no number, so the histories after it still get consecutive ones.
        if (count == 0)
        {
            GameServices::LogWarning(" History file not processed: '%s'.", name.c_str());
            continue;
        }
        // The first text is not an item, so 10 texts make 9 items. The number is the list size
        // plus one because Insert will put the history at that index; Get depends on this match.
        CHistory* h    = new CHistory(count - 1, name.c_str(), (short)(m_List.size() + 1));
        h->m_ItemNames = texts;
        // Needs the names assigned just above, since flags and defaults are read from them.
        h->InitializeItemFlags();
        Insert(h);
        ++added;
    }
    return added;
}

// The list takes ownership, and Clear deletes the history. Its number must already fit the
// position it gets here.
void CHistories::Insert(CHistory* history) { m_List.push_back(history); }

void CHistories::Clear()
{
    while (!m_List.empty())
    {
        delete m_List.back();
        m_List.pop_back();
    }
}

int CHistories::FindIndex(const char* fileName) const
{
    if (!fileName)
        return -1;
    // Matches any part of the stored name, so a file name without its folder is enough. When
    // several histories match, the first in the list wins.
    for (size_t i = 0; i < m_List.size(); ++i)
        if (std::strstr(m_List[i]->m_FileName.c_str(), fileName))
            return (int)i;
    return -1;
}

const CHistory* CHistories::Find(const char* fileName) const
{
    const int i = FindIndex(fileName);
    return i < 0 ? nullptr : m_List[i];
}

u32 CHistories::FindHistoryItem(const char* fileName, u16 item) const
{
    const CHistory* h = Find(fileName);
    // An id of 0 means not found; no listed history has number 0.
    return h ? ((u32)(u16)h->m_Number << 16 | item) : 0;
}

CHistory* CHistories::Get(int number) const
{
    return number >= 1 && number <= (int)m_List.size() ? m_List[number - 1] : nullptr;
}

bool CHistories::Set(u32 id, int value, int useDefault, int keepFlagged)
{
    // Id 0x00020005 splits into history 2, item 5.
    CHistory* h = Get((s16)(id >> 16));
    if (!h)
        return false;
    const int item = (int)(id & 0xFFFF);
    if (item == 0)
    {
        for (int i = 1; i <= h->Count(); ++i)
        {
            const bool flagged = h->ItemSaveFlagSet(i) || h->ItemPersistentFlagSet(i);
            // With defaults, flagged items are spared only when keepFlagged is set. With a plain
            // value they are spared whatever keepFlagged says.
            if (useDefault)
            {
                if (!(keepFlagged && flagged))
                    h->Item(i).SetValue(h->GetItemDefaultValue(i));
            }
            else if (!flagged)
                h->Item(i).SetValue(value);
        }
        return true;
    }
    // A spared item returns false without a warning, unlike an item that does not exist.
    if (keepFlagged && (h->ItemSaveFlagSet(item) || h->ItemPersistentFlagSet(item)))
        return false;
    if (item > h->Count())
    {
        GameServices::LogWarning("Attempt to set non-existent history item %i (last available one is %i)", item,
                                 h->Count());
        return false;
    }
    h->Item(item).SetValue(useDefault ? h->GetItemDefaultValue(item) : value);
    return true;
}

bool CHistories::Add(u32 id, int amount)
{
    CHistory* h = Get((s16)(id >> 16));
    if (!h)
        return false;
    const int item = (int)(id & 0xFFFF);
    char      text[512];
    if (item == 0)
    {
        // Adding as unsigned makes an overflow wrap instead of being undefined.
        for (CInventoryItem& i : h->m_Items)
            i.SetValue((int)((u32)i.m_Value + (u32)amount));
        Format(text, sizeof(text), "%s[%i] + %i ", h->m_FileName.c_str(), 0, amount);
    }
    else
    {
        if (item > h->Count())
            return false;
        CInventoryItem& i = h->Item(item);
        i.SetValue((int)((u32)i.m_Value + (u32)amount));
        // Formatted after the change, so the narrated text shows the value the item now holds.
        Format(text, sizeof(text), "%s[%i] + %i => %i", h->m_FileName.c_str(), item, amount, i.m_Value);
    }
    if (g_Game)
        g_Game->Narrate(text, nullptr);
    return true;
}

int CHistories::Value(u32 id) const
{
    const CHistory* h    = Get((s16)(id >> 16));
    const int       item = (int)(id & 0xFFFF);
    // A missing history and item 0 read as 0 silently; only an item past the end is logged.
    if (!h || item == 0)
        return 0;
    if (item > h->Count())
    {
        GameServices::LogWarning("Attempt to get non-existent history item %i (last available one is %i)", item,
                                 h->Count());
        return 0;
    }
    return h->Item(item).m_Value;
}

x_std::string CHistories::ItemName(u32 id) const
{
    const CHistory* h = Get((s16)(id >> 16));
    if (!h || (id & 0xFFFF) == 0)
        return x_std::string();
    return x_std::string(h->ItemName((int)(id & 0xFFFF)));
}

void CHistories::Reset(int keepFlagged)
{
    // An id with item 0 sends Set through the whole history, and useDefault makes the value 0
    // passed here irrelevant.
    for (const CHistory* h : m_List)
        Set((u32)(u16)h->m_Number << 16, 0, 1, keepFlagged);
}

u32 CHistories::AdjustItemWithClone(u32 id, int offset)
{
    // Only the upper half moves: 0x00020005 with offset 3 becomes 0x00050005. The cast keeps a
    // carry out of the result.
    return (u32)(u16)((id >> 16) + offset) << 16 | (id & 0xFFFF);
}
