/*
 * Forwards material and fog requests to the global managers, each call tolerating a manager that
 * is not installed: loading then answers -1 and the others do nothing.
 */
#include "data/RenderServices.h"

#include "ps2render/effects/FogManager.h"
#include "render/MaterialManager.h"
#include "render/MaterialProfiler.h"
#include "render/RenderManager.h"

namespace RenderServices
{
int LoadFontMaterial(const char* fileName)
{
    if (!g_pMaterialManager)
        return -1;
    // The group type stays set until it is reset, so it brackets just this load and later
    // materials are not grouped as font.
    CMaterialProfiler::SetMaterialGroupType(CMaterialProfiler::GROUP_FONT);
    const int material = g_pMaterialManager->LoadImageFile(fileName, nullptr, nullptr, 0, -1);
    CMaterialProfiler::ResetMaterialGroupType();
    return material;
}

void DeleteMaterial(int material)
{
    if (g_pMaterialManager)
        g_pMaterialManager->DeleteMaterial(material);
}

void ActivateMaterial(int material, float time)
{
    if (g_pRenderManager)
        g_pRenderManager->ActivateMaterial(material, time, nullptr);
}

void DeactivateFog()
{
    if (g_pFogManager)
        g_pFogManager->Deactivate();
}
} // namespace RenderServices
