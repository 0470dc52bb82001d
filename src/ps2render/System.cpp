#include "ps2render/System.h"

#include "ps2render/AlphaManager.h"
#include "ps2render/PS2FogManager.h"
#include "ps2render/PS2MaterialManager.h"
#include "ps2render/PS2RenderManager.h"
#include "ps2render/TransformInfo.h"

#include <new>

namespace
{
// What was installed before, put back by Remove.
CMaterialManager* s_pPreviousMaterialManager = nullptr;
CMaterialManager* s_pMaterialManager         = nullptr;
CRenderManager*   s_pPreviousRenderManager   = nullptr;
CRenderManager*   s_pRenderManager           = nullptr;
CAlphaManager*    s_pPreviousAlphaManager    = nullptr;
CAlphaManager*    s_pAlphaManager            = nullptr;
} // namespace

void CSystem::Install()
{
    if (!s_pMaterialManager)
    {
        s_pPreviousMaterialManager = g_pMaterialManager;
        s_pMaterialManager         = new CPS2MaterialManager;
        g_pMaterialManager         = s_pMaterialManager;
    }
    if (!s_pRenderManager)
    {
        s_pPreviousRenderManager = g_pRenderManager;
        s_pRenderManager         = new CPS2RenderManager;
        g_pRenderManager         = s_pRenderManager;
    }
    if (!s_pAlphaManager)
    {
        s_pPreviousAlphaManager = g_pAlphaManager;
        s_pAlphaManager         = new CPS2AlphaManager;
        g_pAlphaManager         = s_pAlphaManager;
    }
    if (!g_pFogManager)
        g_pFogManager = new (std::nothrow) CPS2FogManager;
    g_TransInfo.Setup();
}

void CSystem::Remove()
{
    g_TransInfo.Remove();
    delete g_pFogManager;
    g_pFogManager = nullptr;
    if (s_pAlphaManager)
    {
        g_pAlphaManager = s_pPreviousAlphaManager;
        delete s_pAlphaManager;
        s_pAlphaManager = nullptr;
    }
    // The render manager goes first: its instances point at materials.
    if (s_pRenderManager)
    {
        g_pRenderManager = s_pPreviousRenderManager;
        delete s_pRenderManager;
        s_pRenderManager = nullptr;
    }
    if (s_pMaterialManager)
    {
        // Materials release their textures through the installed manager.
        delete s_pMaterialManager;
        g_pMaterialManager = s_pPreviousMaterialManager;
        s_pMaterialManager = nullptr;
    }
}
