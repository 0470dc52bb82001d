#include "render/RenderManager.h"

namespace
{
CRenderManager s_RenderManager;
}

CRenderManager* g_pRenderManager = &s_RenderManager;
