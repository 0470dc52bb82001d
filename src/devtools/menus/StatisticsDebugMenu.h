// "Statistics": the switches of the statistics pages and the printed reports;
// the game's profiling step acts on them each frame.
#pragma once

#include "devtools/StandardDebugMenu.h"

class CStatisticsDebugMenu : public CStandardDebugMenu
{
public:
    explicit CStatisticsDebugMenu(CJoystick joystick);
    static CWidget* Make();

    void Render() override;
    int  HandleCancel() override
    {
        Exit();
        return 1;
    }
    int  HandleSelect() override { return HandleCancel(); }
    void Exit() { End(); }
};
