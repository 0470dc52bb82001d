/*
 * Shows the items of one history and changes their values in place. The history is held as an
 * index and looked up again for each use, so a list that has shrunk gives null instead of a stale
 * pointer. After each change the row texts are rebuilt from the items.
 */
#include "devtools/menus/HistoryItemsDebugMenu.h"

#include "devtools/menus/HistoriesDebugMenu.h"
#include "game/Game.h"
#include "game/Histories.h"

#include <climits>

namespace
{
CHistory* HistoryAt(int index)
{
    if (!g_Game || !g_Game->m_pHistories || index < 0 || index >= (int)g_Game->m_pHistories->m_List.size())
        return nullptr;
    return g_Game->m_pHistories->m_List[(size_t)index];
}

x_std::string ItemsTitle(int index)
{
    const CHistory* history = HistoryAt(index);
    x_std::string   title;
    title.x_format("History: '%s' - %i items.",
                   history ? CHistoriesDebugMenu::ShortName(history->m_FileName.c_str()) : "",
                   history ? history->Count() : 0);
    return title;
}
} // namespace

CHistoryItemsDebugMenu::CHistoryItemsDebugMenu(int historyIndex, CJoystick joystick)
    : CScrollingDebugMenu(joystick, ItemsTitle(historyIndex).c_str(), 20), m_HistoryIndex(historyIndex)
{
    m_FirstShown = 0;
    SetHistoryItemNames();
    FocusRow(0);
}

CHistory* CHistoryItemsDebugMenu::History() const { return HistoryAt(m_HistoryIndex); }

void CHistoryItemsDebugMenu::SetHistoryItemNames()
{
    m_ItemTexts.clear();
    // Items are numbered from 1 and rows from 0, so row 0 shows item 1; ChangeItem adds the 1
    // back.
    if (const CHistory* history = History())
        for (int item = 1; item <= history->Count(); ++item)
        {
            const char*   name = history->ItemName(item);
            x_std::string text;
            text.x_format("%3i. <%3i> %s.", item, history->Item(item).m_Value, name ? name : "");
            AddHistoryItem(text.c_str());
        }
    RefreshList(m_FirstShown);
}

int CHistoryItemsDebugMenu::ChangeItem(int step)
{
    const int index   = FocusedEntry();
    CHistory* history = History();
    if (index < 0 || !history || !history->IsItem(index + 1))
        return 1;
    // With a maximum of 10, a value of 12 goes to 10 in either direction. Comparing before adding,
    // and stopping at INT_MIN, keeps the int from overflowing.
    CInventoryItem& item = history->Item(index + 1);
    // Written directly: no narration, and no lower limit, as the histories'
    // own add has none.
    if (step > 0)
        item.m_Value = item.m_Value >= item.m_Max ? item.m_Max : item.m_Value + 1;
    else if (item.m_Value > INT_MIN)
        item.m_Value = item.m_Value - 1 > item.m_Max ? item.m_Max : item.m_Value - 1;
    // Rebuilding refreshes from m_FirstShown, so the list stays scrolled where it was.
    SetHistoryItemNames();
    return 1;
}
