// The game's root debug menu, opened with Select over a game level.
// Stand-in until the game's debug menus: an empty menu that Cancel closes.
#pragma once

#include "debug/StandardDebugMenu.h"

class CDebugSelectMenu : public CStandardDebugMenu
{
public:
    explicit CDebugSelectMenu(CJoystick joystick) : CStandardDebugMenu(joystick) {}
};
