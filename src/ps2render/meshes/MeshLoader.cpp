/*
 * Turns mesh chunks into resources, makes instances from those resources, and delays the
 * destruction of instances. LoadResource stores the number from the TYPE chunk on the resource,
 * and CreateFromResource later switches on that stored number to choose the instance class. Unload
 * only queues an instance and Service does the deleting, so the queue is the state those two
 * share.
 */
#include "ps2render/meshes/MeshLoader.h"

#include "base/Iff.h"
#include "data/resources/EngineResources.h"
#include "ps2render/meshes/DynamicMesh.h"
#include "ps2render/meshes/DynamicMeshResource.h"
#include "ps2render/meshes/StaticMesh.h"
#include "ps2render/meshes/StaticMeshResource.h"
#include "ps2render/meshes/WaterMesh.h"

#include <new>

CMemoryManager*     CMeshLoader::m_MemoryManager = nullptr;
bool                CMeshLoader::m_Installed     = false;
std::vector<CMesh*> CMeshLoader::m_meshesToDelete;

void CMeshLoader::Install()
{
    m_Installed = true;
    m_meshesToDelete.reserve(32);
}

void CMeshLoader::Service()
{
    // Each mesh leaves the queue before its delete, so a destructor that queues another mesh finds
    // the vector consistent, and this loop deletes the newcomer too.
    while (!m_meshesToDelete.empty())
    {
        CMesh* mesh = m_meshesToDelete.back();
        m_meshesToDelete.pop_back();
        delete mesh;
    }
}

void CMeshLoader::Unload(CMesh* mesh)
{
    // A mesh handed back twice before the next Service would be deleted
    // twice; keep one entry for it.
    if (mesh)
        for (CMesh* queued : m_meshesToDelete)
            if (queued == mesh)
                return;
    m_meshesToDelete.push_back(mesh);
}

CMesh* CMeshLoader::CreateWater()
{
    CWaterMesh* water = new (std::nothrow) CWaterMesh;
    if (water)
        water->m_Type = CMesh::TYPE_WATER;
    return water;
}

CMesh* CMeshLoader::CreateFromResource(CMeshResource* resource, int option)
{
    if (!resource)
        return nullptr;
    switch (resource->m_MeshType)
    {
    case 1:
        return new (std::nothrow) CStaticMesh(resource, option);
    case 2:
        return new (std::nothrow) CDynamicMesh(resource);
    default:
        return nullptr;
    }
}

CMeshResource* CMeshLoader::LoadResource(Iff* iff, int meshOption, signed char byteOption, unsigned int* size)
{
    // -1 matches neither type, so a null reader or an absent TYPE chunk ends in the null return
    // below.
    s32 type = -1;
    if (iff && iff->seekChunk("TYPE", 1))
    {
        iff->readMisc(type);
        iff->exitChunk();
    }
    if (size)
        *size = 0;
    if (!g_pEngineResourceManager || (type != 1 && type != 2))
        return nullptr;
    const t_MeshResHandle h    = type == 2 ? g_pEngineResourceManager->AllocDynamicMeshResource()
                                           : g_pEngineResourceManager->AllocStaticMeshResource();
    CMeshResource*        mesh = (CMeshResource*)g_pEngineResourceManager->GetMeshResourcePtr(h);
    if (!mesh)
        return nullptr;
    mesh->Load(iff, meshOption, byteOption);
    mesh->m_MeshType = type;
    // The size covers the resource object alone, not the tables it points to.
    if (size)
        *size = type == 2 ? sizeof(CDynamicMeshResource) : sizeof(CStaticMeshResource);
    return mesh;
}
