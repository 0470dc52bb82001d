// The render setting the game settings carry and apply when the game begins.
#pragma once

#include "base/x_types.h"

class CRenderSettings
{
public:
    // Into the render manager and the render debug settings.
    void Apply() const;

    f32 m_MipMapModifier = 0.0f;
};
