// The base of the debug menus: a widget read from one controller whose
// newly pressed buttons reach HandleButtonsJustPressed each update.
#pragma once

#include "engine/input/Joystick.h"
#include "ui/Widget.h"

class CStandardDebugMenu : public CWidget
{
public:
    explicit CStandardDebugMenu(CJoystick joystick) : CWidget(0, nullptr), m_Joystick(joystick) {}

    void Update(float dt) override;
    // The handlers return whether they acted.
    virtual int HandleAccept() { return 0; }
    // Ends the menu.
    virtual int HandleCancel()
    {
        End();
        return 1;
    }
    // Up and down move the focus; left and right change a value item.
    virtual int HandleButtonsJustPressed(unsigned int justPressed, unsigned int held);

    CJoystick m_Joystick;
};
