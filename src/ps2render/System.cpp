#include "ps2render/System.h"

#include "ps2render/PS2RenderManager.h"

namespace
{
CRenderManager* s_pPreviousRenderManager = nullptr;
CRenderManager* s_pRenderManager         = nullptr;
} // namespace

void CSystem::Install()
{
    if (!s_pRenderManager)
    {
        s_pPreviousRenderManager = g_pRenderManager;
        s_pRenderManager         = new CPS2RenderManager;
        g_pRenderManager         = s_pRenderManager;
    }
}

void CSystem::Remove()
{
    if (s_pRenderManager)
    {
        g_pRenderManager = s_pPreviousRenderManager;
        delete s_pRenderManager;
        s_pRenderManager = nullptr;
    }
}
