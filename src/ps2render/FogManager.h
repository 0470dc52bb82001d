// The platform fog manager.
// Stand-in until the renderer makes one: null.
#pragma once

class CFogManager
{
public:
    virtual ~CFogManager() {}
    virtual void Activate() {}
    virtual void Deactivate() {}
};

extern CFogManager* g_pFogManager;
