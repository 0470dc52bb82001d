// What one geometry file yields: its meshes, skeleton, collision octree and
// splitting planes. Built in place by the geometry manager, all zero at first.
#pragma once

class CMesh;
class CMeshResource;
class CCollisionOctree;
class CSplittingPlanes;
namespace Anim
{
class CSkeleton;
}

class CGeometryResources
{
public:
    CGeometryResources() = default;
    // Destroys every mesh (and frees it), the mesh array, the octree, the
    // planes and the skeleton; the bundle itself is not freed.
    ~CGeometryResources();
    CGeometryResources(const CGeometryResources&)            = delete;
    CGeometryResources& operator=(const CGeometryResources&) = delete;

    enum
    {
        MAX_MESHES = 100, // the most meshes one file's hierarchy takes
    };

    // A mesh instance of mesh resource 0; with several meshes it gets a
    // hierarchy of one further instance per mesh at the skeleton's bones.
    // Null when mesh resource 0 makes none.
    CMesh* CreateObject();

    int               m_MeshCount        = 0;
    CMeshResource**   m_pMeshes          = nullptr;
    CCollisionOctree* m_pCollision       = nullptr;
    CSplittingPlanes* m_pSplittingPlanes = nullptr;
    Anim::CSkeleton*  m_pSkeleton        = nullptr;
};
