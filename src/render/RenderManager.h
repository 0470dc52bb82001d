// The render manager: the game entry ends every frame's rendering through it.
#pragma once

class CRenderManager
{
public:
    virtual ~CRenderManager() {}
    virtual void HandleEndOfFrame() {}
};

extern CRenderManager* g_pRenderManager;
