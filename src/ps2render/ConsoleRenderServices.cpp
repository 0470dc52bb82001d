/*
 * Forwards fog and mesh requests from free functions to the fog manager and CMeshLoader; while no
 * fog manager exists, fog reads as inactive and switching it does nothing.
 */
#include "render/ConsoleRenderServices.h"

#include "ps2render/effects/FogManager.h"
#include "ps2render/meshes/MeshLoader.h"

namespace ConsoleRenderServices
{
bool FogActive() { return g_pFogManager && g_pFogManager->m_Active; }

void ActivateFog()
{
    if (g_pFogManager)
        g_pFogManager->Activate();
}

void DeactivateFog()
{
    if (g_pFogManager)
        g_pFogManager->Deactivate();
}

CMesh* CreateMesh(CMeshResource* resource, int option) { return CMeshLoader::CreateFromResource(resource, option); }

void UnloadMesh(CMesh* mesh) { CMeshLoader::Unload(mesh); }
} // namespace ConsoleRenderServices
