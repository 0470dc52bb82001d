// One history's items in scrolling rows; Left and Right change the focused
// item's value by one, cut to its maximum.
#pragma once

#include "base/x_string.h"
#include "devtools/menus/ScrollingDebugMenu.h"

#include <vector>

class CHistory;

class CHistoryItemsDebugMenu : public CScrollingDebugMenu
{
public:
    CHistoryItemsDebugMenu(int historyIndex, CJoystick joystick);

    int         EntryCount() const override { return (int)m_ItemTexts.size(); }
    const char* EntryText(int index) const override { return m_ItemTexts[(size_t)index].c_str(); }

    void SetHistoryItemNames();
    void AddHistoryItem(const char* text) { m_ItemTexts.emplace_back(text ? text : ""); }
    int  HandleLeft() override { return ChangeItem(-1); }
    int  HandleRight() override { return ChangeItem(1); }
    int  HandleAccept() override
    {
        Exit();
        return 1;
    }

    // The history shown, or null when the index is no longer in the list.
    CHistory* History() const;

    int                        m_HistoryIndex = 0;
    std::vector<x_std::string> m_ItemTexts;

private:
    int ChangeItem(int step);
};
