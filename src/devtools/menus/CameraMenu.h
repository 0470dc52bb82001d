// The game camera's gun-fu mode override. It opens with nothing focused: Up
// or Down focuses the entry.
#pragma once

#include "actors/engine/Widget.h"

class CCameraMenu : public CWidget
{
public:
    explicit CCameraMenu(CJoystick joystick);
    static CWidget* Make();

    int HandleCancel() override
    {
        End();
        return 1;
    }
    int HandleSelect() override { return HandleCancel(); }
};
