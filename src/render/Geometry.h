// An actor's geometry: its mesh, the animation streams its type names and,
// when the geometry file has one, a static collision octree. The file's
// bundle comes from the geometry resource manager (read whole when the
// geometry is made); its owner is told when the bundle is there and when
// everything is loaded, also when the file could not be read. Without a
// geometry manager a new geometry counts as loaded at once.
// Stand-in until the renderer makes mesh instances from the bundle: meshes are
// given with ReplaceMesh.
#pragma once

#include "animation/Anim.h"
#include "base/x_math.h"
#include "base/x_string.h"
#include "base/x_types.h"
#include "data/resources/ResourceManager.h"
#include "render/GeometryResources.h"
#include "render/Mesh.h"

#include <vector>

class CActor;
class CCollisionOctree;

// One animation request handed to the geometry.
struct CAnimData
{
    int               m_Animation = -1;
    Anim::ePlayMode   m_PlayMode  = Anim::PLAY_ONCE;
    u32               m_RootFlags = 0; // which root motion the animation drives
    float             m_StartTime = 0.0f;
    CMesh::eBlendType m_BlendType = CMesh::BLEND_NONE;
    float             m_BlendTime = 0.0f;
    u32               m_Flags     = 0; // the transition's flags
};

// The animation and morph file of one animation of an actor type.
struct CAnimationStreamFileNames
{
    x_std::string m_AnimationFile;
    x_std::string m_MorphFile;
};
typedef std::vector<CAnimationStreamFileNames> CStreamFileNamesList;

class CGeometry
{
public:
    CGeometry(CActor* owner, const char* fileName, const CStreamFileNamesList* animationFiles, int loadCollision);
    virtual ~CGeometry();
    CGeometry(const CGeometry&)            = delete;
    CGeometry& operator=(const CGeometry&) = delete;

    // Hands the request to the mesh, or keeps it for the mesh to come.
    virtual void SetAnimation(const CAnimData& data);
    virtual void Update(float dt, float* previousTime, float* currentTime);
    virtual void Render(const matrix4* localToWorld);

    // Takes the mesh (deleting the one it had) and gives it a kept request.
    void  ReplaceMesh(CMesh* mesh);
    void  SetAnimationMultiplier(float m, int which);
    float AnimationMultiplier() const { return m_AnimationMultiplier; }
    void  GetHotPoint(int index, matrix4& m) const
    {
        if (m_pMesh)
            m_pMesh->GetHotPoint(index, m);
    }
    void GetCollisionHotPoint(int index, matrix4& m) const
    {
        if (m_pMesh)
            m_pMesh->GetCollisionHotPoint(index, m);
    }

    // Bytes of the geometry's mesh, textures and animations.
    // Stand-in until mesh files are read: answers 0.
    u32 GetMeshSize() const { return m_MeshBytes; }
    u32 GetTextureSize() const { return m_TextureBytes; }
    u32 GetAnimationSize() const { return m_AnimationBytes; }

    // The geometry manager's ready callback; the argument is the geometry.
    static void LoadIsDoneCallback(void* geometry);

    CMesh*                              m_pMesh = nullptr; // first
    TResourceHandle<CGeometryResources> m_Resources;
    const CCollisionOctree*             m_pCollisionOctree = nullptr;
    int                                 m_Loaded           = 0;
    CActor*                             m_pOwner;
    x_std::string                       m_FileName;
    CStreamFileNamesList                m_AnimationFiles;
    CAnimData                           m_PendingAnimation;
    int                                 m_HasPendingAnimation = 0;
    float                               m_AnimationMultiplier = 1.0f;
    int                                 m_MultiplierWhich     = 0;
    float                               m_AnimationTime       = 0.0f;
    u32                                 m_MeshBytes           = 0;
    u32                                 m_TextureBytes        = 0;
    u32                                 m_AnimationBytes      = 0;

private:
    void LoadFinished();
    void AllResourcesAreLoaded();
};
