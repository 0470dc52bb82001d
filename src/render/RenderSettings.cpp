/*
 * Copies the mip-map modifier to the debug settings, and to the render manager if one is
 * installed.
 */
#include "render/RenderSettings.h"

#include "debug/DebugSettings.h"
#include "render/RenderManager.h"

void CRenderSettings::Apply() const
{
    if (g_pRenderManager)
        g_pRenderManager->m_MipMapModifier = m_MipMapModifier;
    DebugSettings::Rendering.m_MipMapModifier = m_MipMapModifier;
}
