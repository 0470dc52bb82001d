// The base of the debug menus: a panel of rows read from one controller,
// printed in the debug font and the debug text colour, whose up and down
// wrap around. Cancel ends the menu.
#pragma once

#include "engine/input/Joystick.h"
#include "ui/Widget.h"

class CStandardDebugMenu : public CWidget
{
public:
    explicit CStandardDebugMenu(CJoystick joystick);

    int HandleCancel() override
    {
        End();
        return 1;
    }

    CJoystick m_Joystick;
};
