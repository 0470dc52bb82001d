// The render manager: the game entry ends every frame's rendering through it.
#pragma once

#include "base/x_math.h"
#include "base/x_types.h"

class CAnimTimer;

class CRenderManager
{
public:
    virtual ~CRenderManager() {}
    virtual void HandleEndOfFrame() {}
    // Makes a material current for immediate drawing. Materials hold no
    // textures yet: the manager only remembers which one it is.
    virtual void ActivateMaterial(int material, float, const CAnimTimer*) { m_ActiveMaterial = material; }

    float m_GlobalAlpha = 1.0f; // multiplies the alpha of what is drawn
    // Game-wide render state the game object reads and writes.
    u32   m_GlobalRenderFlags = 0;
    color m_GlobalColor       = color(255, 255, 255, 255);
    f32   m_GlobalShadow      = 0.0f;
    s32   m_ActiveMaterial    = -1;
};

extern CRenderManager* g_pRenderManager;
