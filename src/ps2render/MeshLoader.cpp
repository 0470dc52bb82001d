/*
 * Makes mesh objects for the resource layer and deletes them. LoadResource reads one type word
 * from the form, takes a static or dynamic resource from the engine resource manager and finishes
 * its loading in the same call.
 */
#include "ps2render/MeshLoader.h"

#include "base/Iff.h"
#include "data/resources/EngineResources.h"
#include "ps2render/DynamicMeshResource.h"
#include "ps2render/StaticMeshResource.h"
#include "render/WaterMeshBase.h"

#include <new>

CMemoryManager* CMeshLoader::m_MemoryManager = nullptr;
bool            CMeshLoader::m_Installed     = false;

void CMeshLoader::Install() { m_Installed = true; }

CMesh* CMeshLoader::CreateWater() { return new (std::nothrow) CWaterMeshBase; }

// Stand-in until the renderer draws from another thread: meshes are deleted at once.
void CMeshLoader::Unload(CMesh* mesh) { delete mesh; }

CMeshResource* CMeshLoader::LoadResource(Iff* iff, int, signed char, unsigned int* size)
{
    // Stays 0, which means a static mesh, when there is no reader or no TYPE chunk.
    u32 type = 0;
    if (iff && iff->seekChunk("TYPE", 0))
    {
        iff->readMisc(type);
        iff->exitChunk();
    }
    // Zeroed ahead of the early returns, so a failed load reports size 0.
    if (size)
        *size = 0;
    if (!g_pEngineResourceManager)
        return nullptr;
    const t_MeshResHandle h    = type ? g_pEngineResourceManager->AllocDynamicMeshResource()
                                      : g_pEngineResourceManager->AllocStaticMeshResource();
    CMeshResource*        mesh = (CMeshResource*)g_pEngineResourceManager->GetMeshResourcePtr(h);
    if (!mesh)
        return nullptr;
    if (size)
        *size = type ? sizeof(CDynamicMeshResource) : sizeof(CStaticMeshResource);
    mesh->FinishLoading();
    return mesh;
}
