// Switches particles, sound and rumble off for the whole game.
#pragma once

#include "devtools/StandardDebugMenu.h"

class CSuppressDebugMenu : public CStandardDebugMenu
{
public:
    explicit CSuppressDebugMenu(CJoystick joystick);
    static CWidget* Make();

    void Render() override;
    int  HandleAccept() override
    {
        CStandardDebugMenu::HandleAccept();
        return 1;
    }
    int HandleCancel() override
    {
        Exit();
        return 1;
    }
    int  HandleSelect() override { return HandleCancel(); }
    void Exit() { End(); }
};
