// The game's root debug menu, opened with Select over a game level: the
// game's four menus, the engine's standard set and the version line.
#pragma once

#include "devtools/menus/CommonSelectMenu.h"

class CDebugSelectMenu : public CCommonSelectMenu
{
public:
    explicit CDebugSelectMenu(CJoystick joystick);
};
