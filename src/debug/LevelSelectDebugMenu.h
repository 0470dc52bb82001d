// The level-select debug menu of the debug front end.
// Stand-in until the debug tools list the game's levels: an empty menu that
// Cancel closes while it may be cancelled.
#pragma once

#include "debug/StandardDebugMenu.h"

class CLevelSelectDebugMenu : public CStandardDebugMenu
{
public:
    explicit CLevelSelectDebugMenu(CJoystick joystick) : CStandardDebugMenu(joystick) {}

    int HandleCancel() override { return m_CanCancel ? CStandardDebugMenu::HandleCancel() : 0; }

    int m_CanCancel = 1;
};
