// The instance of a rigid mesh: no skinning, one animation stream of which
// only the root is evaluated (for root motion), and, with a hierarchy, child
// meshes drawn at the bones of the skeleton that stream moves (doors, lifts,
// machinery, props). The renderer's static mesh derives from it and draws.
#pragma once

#include "animation/Anim.h"
#include "render/Mesh.h"

class CStaticMeshBase : public CMesh
{
public:
    enum
    {
        MAX_BONES = 32, // the most bones a hierarchy's skeleton may have
    };

    explicit CStaticMeshBase(CMeshResource* resource);
    ~CStaticMeshBase() override;

    void             Update(float dt, float* previousTime, float* currentTime) override;
    void             RenderHierarchy(const matrix4* m) override;
    Anim::CSkeleton* GetSkeletonPtr() const override;
    void             SetMaterialVisibility(int material, float visibility) override;
    int              GetLocalMaterialIndexByName(const char* name) const override;
    using CMesh::SetAnimation;
    void SetAnimation(const CAnimData& data) override;
    void GetAbsoluteRootTranslate(vector3& t) const override;
    void GetRelativeRootTranslate(vector3& t) const override;
    void GetAbsoluteRootRotate(quaternion& q) const override;
    void GetRelativeRootRotate(quaternion& q) const override;

    // Advances the stream and the root motion; nothing without animations.
    void ServiceAnimation(float dt);

    CMeshResource*               m_pResource = nullptr;
    s32                          m_Started   = 0;
    Anim::CStreamData            m_StreamData;
    const Anim::CSkeletonStream* m_pStream = nullptr;
    quaternion                   m_PreviousRootRotation;
    vector3                      m_PreviousRootTranslation;
    quaternion                   m_RootRotation;
    vector3                      m_RootTranslation;
    quaternion                   m_RelativeRootRotation;
    vector3                      m_RelativeRootTranslation;
};
