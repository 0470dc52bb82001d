// The render manager: the game entry ends every frame's rendering through it.
#pragma once

#include "base/x_math.h"
#include "base/x_types.h"

class CRenderManager
{
public:
    virtual ~CRenderManager() {}
    virtual void HandleEndOfFrame() {}

    float m_GlobalAlpha = 1.0f; // multiplies the alpha of what is drawn
    // Game-wide render state the game object reads and writes.
    u32   m_GlobalRenderFlags = 0;
    color m_GlobalColor       = color(255, 255, 255, 255);
    f32   m_GlobalShadow      = 0.0f;
};

extern CRenderManager* g_pRenderManager;
