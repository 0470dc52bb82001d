#include "render/GeometryResources.h"

#include "animation/Skeleton.h"
#include "collision/octree/CollisionOctree.h"
#include "render/MeshResource.h"
#include "render/SplittingPlanes.h"

CGeometryResources::~CGeometryResources()
{
    for (int i = 0; m_pMeshes && i < m_MeshCount; ++i)
        delete m_pMeshes[i];
    delete[] m_pMeshes;
    delete m_pCollision;
    delete m_pSplittingPlanes;
    delete m_pSkeleton;
    m_pMeshes          = nullptr;
    m_pCollision       = nullptr;
    m_pSplittingPlanes = nullptr;
    m_pSkeleton        = nullptr;
    m_MeshCount        = 0;
}
