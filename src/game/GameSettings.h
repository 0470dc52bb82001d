// The settings the game object starts with.
#pragma once

#include "base/x_types.h"

class CGameSettings
{
public:
    virtual ~CGameSettings() {}

    // Controller timing: the first is not read; rumble is full below the
    // second idle time (seconds) and off above the third, fading between.
    f32 m_ControllerTiming[3] = {1.0f, 2.0f, 5.0f};

    f32 RumbleFadeStart() const { return m_ControllerTiming[1]; }
    f32 RumbleFadeEnd() const { return m_ControllerTiming[2]; }
};
