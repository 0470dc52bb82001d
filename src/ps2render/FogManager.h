// The platform fog manager; null until the renderer makes one.
#pragma once

class CFogManager
{
public:
    virtual ~CFogManager() {}
    virtual void Activate() {}
    virtual void Deactivate() {}
};

extern CFogManager* g_pFogManager;
