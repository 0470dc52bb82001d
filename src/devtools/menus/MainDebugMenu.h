// The game's general debug menu: the common one under the game's name.
#pragma once

#include "devtools/menus/CommonDebugMenu.h"

class CMainDebugMenu : public CCommonDebugMenu
{
public:
    explicit CMainDebugMenu(CJoystick joystick) : CCommonDebugMenu(joystick) {}
    static CWidget* Make() { return new (std::nothrow) CMainDebugMenu(CJoystick()); }
};
