/*
 * Passes mesh loading and the mesh memory choice to the mesh loader, and builds collision octrees
 * from an Iff.
 */
#include "render/GeometryResourceServices.h"

#include "collision/octree/CollisionOctree.h"
#include "ps2render/meshes/MeshLoader.h"

void GeometryResourceServices::SetMeshMemory(CMemoryManager* memory) { CMeshLoader::m_MemoryManager = memory; }

CMeshResource* GeometryResourceServices::LoadMesh(Iff* iff, int meshOption, signed char meshByteOption,
                                                  unsigned int* size)
{
    return CMeshLoader::LoadResource(iff, meshOption, meshByteOption, size);
}

CCollisionOctree* GeometryResourceServices::LoadCollision(Iff& iff)
{
    CCollisionOctree* octree = new CCollisionOctree;
    // A failed load frees the new octree, so the caller owns a loaded one or gets null.
    if (octree->Load(iff))
        return octree;
    delete octree;
    return nullptr;
}
