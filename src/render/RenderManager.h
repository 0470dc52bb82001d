// The render manager: the game entry ends every frame's rendering through it.
#pragma once

class CRenderManager
{
public:
    virtual ~CRenderManager() {}
    virtual void HandleEndOfFrame() {}

    float m_GlobalAlpha = 1.0f; // multiplies the alpha of what is drawn
};

extern CRenderManager* g_pRenderManager;
