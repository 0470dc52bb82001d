// The game's time scale, the clock display and frame single-stepping. Unlike
// the other switch menus it runs on the frame time it is given.
#pragma once

#include "devtools/StandardDebugMenu.h"

class CTimeDebugMenu : public CStandardDebugMenu
{
public:
    enum
    {
        ID_SINGLE_STEP = 1,
    };

    explicit CTimeDebugMenu(CJoystick joystick);
    static CWidget* Make();

    void Render() override;
    int  HandleAccept() override;
    int  HandleCancel() override
    {
        Exit();
        return 1;
    }
    int  HandleSelect() override { return HandleCancel(); }
    void Exit() { End(); }

    static void CreateSingleStepSubmenu(CWidget& container);

    CWidget* m_pSingleStepSubmenu = nullptr;
};
