#include "ps2render/System.h"

#include "ps2render/PS2MaterialManager.h"

void CSystem::Install()
{
    if (!g_pMaterialManager)
        g_pMaterialManager = new CPS2MaterialManager;
}

void CSystem::Remove()
{
    delete g_pMaterialManager;
    g_pMaterialManager = nullptr;
}
