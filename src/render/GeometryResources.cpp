/*
 * Frees what a geometry bundle owns and makes mesh instances from it. A single mesh yields a plain
 * instance; several yield a root whose hierarchy takes one further instance per bone, with the
 * surplus unloaded again.
 */
#include "render/GeometryResources.h"

#include "animation/Skeleton.h"
#include "render/ConsoleRenderServices.h"
#include "render/Mesh.h"
#include "render/MeshResource.h"
#include "render/RenderGameServices.h"
#include "render/SplittingPlanes.h"

CGeometryResources::~CGeometryResources()
{
    for (int i = 0; m_pMeshes && i < m_MeshCount; ++i)
        delete m_pMeshes[i];
    delete[] m_pMeshes;
    RenderGameServices::DeleteCollisionOctree(m_pCollision);
    delete m_pSplittingPlanes;
    delete m_pSkeleton;
    m_pMeshes          = nullptr;
    m_pCollision       = nullptr;
    m_pSplittingPlanes = nullptr;
    m_pSkeleton        = nullptr;
    m_MeshCount        = 0;
}

CMesh* CGeometryResources::CreateObject()
{
    CMeshResource* first = m_pMeshes ? m_pMeshes[0] : nullptr;
    CMesh*         root  = ConsoleRenderServices::CreateMesh(first, 0);
    if (!root || m_MeshCount < 2)
        return root;
    // The loader refuses more meshes than this; a count made by hand is cut.
    const int count = m_MeshCount < MAX_MESHES ? m_MeshCount : (int)MAX_MESHES;
    CMesh*    meshes[MAX_MESHES];
    // An empty slot borrows mesh resource 0, so the indices still line up with the file's mesh
    // numbers.
    for (int i = 0; i < count; ++i)
        meshes[i] = ConsoleRenderServices::CreateMesh(m_pMeshes[i] ? m_pMeshes[i] : first, 0);
    root->InitMeshHierarchy(m_pSkeleton, meshes, count);
    // Instances beyond the skeleton's bones have no place in the hierarchy.
    const int bones = root->m_pHierarchy ? root->m_pHierarchy->m_ChildCount : 0;
    // With 5 instances and 3 bones, instances 3 and 4 are unloaded; without a hierarchy bones is 0
    // and all of them go.
    for (int i = bones; i < count; ++i)
        ConsoleRenderServices::UnloadMesh(meshes[i]);
    return root;
}
