// "Histories": the game's histories in scrolling rows; accepting one opens
// its items in a level of their own.
#pragma once

#include "base/x_string.h"
#include "devtools/menus/ScrollingDebugMenu.h"

#include <vector>

class CHistoriesDebugMenu : public CScrollingDebugMenu
{
public:
    explicit CHistoriesDebugMenu(CJoystick joystick);
    static CWidget* Make();

    int         EntryCount() const override { return (int)m_Texts.size(); }
    const char* EntryText(int index) const override { return m_Texts[(size_t)index].c_str(); }

    void AddHistory(const char* text);
    int  HandleAccept() override;

    // A history's name as the rows show it: from its last backslash, then
    // from its last slash, the separator kept.
    static const char* ShortName(const char* fileName);

    std::vector<x_std::string> m_Texts;
};
