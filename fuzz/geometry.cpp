// Geometry files from untrusted bytes through the geometry manager's load
// callback ("INFO" with the mesh count and skeleton, "MESH" forms with their
// types, "COLL", "SPLN"): the bundle must hold together, and the mesh object
// made from it, with its hierarchy, must take bounds, materials and a draw
// without reading outside what was loaded.
#include "base/Iff.h"
#include "data/resources/ResourceCacheManager.h"
#include "engine/gfx/SMEM.h"
#include "host/arena.h"
#include "ps2render/GameEngineResources.h"
#include "ps2render/ResourceManagers.h"
#include "ps2render/meshes/MeshLoader.h"
#include "render/GeometryResourceManager.h"
#include "render/GeometryResources.h"
#include "render/Mesh.h"
#include "render/MeshResource.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4 || size > 1 << 20)
        return 0;
    static bool s_Installed = false;
    if (!s_Installed)
    {
        SMEM_InitModule(64 * 1024);
        CGameEngineResources::Install();
        InstallResourceManagers();
        s_Installed = true;
    }
    {
        TResourceHandle<CGeometryResources> h = gGeometryResourceManager->ReserveResource("fuzz.geo");
        CGeometryResourceManager::AsyncCallback(data, (unsigned int)size, HOST_KeyHandle(h.GetResourceKey()));
        CGeometryResources* bundle = h.IsLoaded() ? h.LookUp() : nullptr;
        if (bundle && bundle->m_pMeshes)
        {
            if (bundle->m_MeshCount < 1 || bundle->m_MeshCount > CGeometryResources::MAX_MESHES)
                std::abort();
            if (CMesh* mesh = bundle->CreateObject())
            {
                const vector3 bounds[3] = {vector3(1, 2, 3), vector3(1, 1, 1), vector3(0, 0, 0)};
                mesh->SetBounds(bounds);
                mesh->ForceMaterial(3);
                mesh->ForceSingleMaterial(1, 2);
                mesh->Update(0.1f, nullptr, nullptr);
                matrix4 world;
                world.Identity();
                SMEM_Toggle();
                mesh->RenderHierarchy(&world);
                CMeshLoader::Unload(mesh);
            }
        }
    }
    CMeshLoader::Service();
    return 0;
}
