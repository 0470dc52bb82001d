// "Select level": the game's prelisted levels in scrolling rows; accepting
// one drops the level stack and loads it. Reopened, the menu shows the level
// loaded last in its first row.
#pragma once

#include "devtools/menus/ScrollingDebugMenu.h"
#include "game/Game.h"

#include <vector>

class CLevelSelectDebugMenu : public CScrollingDebugMenu
{
public:
    explicit CLevelSelectDebugMenu(CJoystick joystick);
    static CWidget* Make();

    int         EntryCount() const override { return (int)m_Levels.size(); }
    const char* EntryText(int index) const override;

    int HandleLeft() override;
    int HandleRight() override;
    int HandleAccept() override;

    std::vector<CGame::CPrelistedLevel> m_Levels;

    // The index of the level last loaded through the menu, -1 before any.
    static int m_LastSelection;
};
