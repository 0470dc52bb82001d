// The console's skinned mesh: one placed copy of a skinned mesh resource.
// Each draw evaluates the skeleton, skins the resource's rigidly bound
// vertices by their bones' matrices (morph targets first) and draws the
// triangles through the immediate-mode drawing the static mesh uses.
// Until the skinned mesh base plays them, the mesh plays one animation at a
// time itself: a new request cross-fades from the pose on show over its
// blend time.
// Stand-in until the skinning pipeline: rigid skinning on the CPU in place of the vector unit's skin ops and packets.
#pragma once

#include "ps2render/ImmediateMeshDraw.h"
#include "render/Mesh.h"

#include <vector>

class CDynamicMeshResource;

class CDynamicMesh : public CMesh
{
public:
    explicit CDynamicMesh(CMeshResource* resource);
    ~CDynamicMesh() override;

    void             Render(const matrix4* m) override;
    Anim::CSkeleton* GetSkeletonPtr() const override;
    int              GetMaterialCount() const override;
    int              GetMaterial(int index) const override;
    int              GetTriangleCount() const override;
    int              GetGlobalMaterialIndex(int index) const override;
    int              GetNumberofLODs() const override { return 1; }
    void             ForceMaterial(int material) override { CMesh::ForceMaterial(material); }
    void             Update(float dt, float* previousTime, float* currentTime) override;
    // Snaps to the first request and to requests without a blend; the
    // others fade in linearly. Indices naming no stream are refused.
    void  SetAnimation(const CAnimData& data) override;
    int   GetCurrentAnimation() const override { return m_Playing.m_animIndex; }
    float GetCurrentAnimationTime() const override { return m_Playing.m_time; }
    // The bone's matrix of the last pose, moved by the hot point's offset
    // from the bone's bind position and turned by its rotation.
    void SetHotPoints(const CHotPointResource* records, int count, int) override;
    void GetHotPoint(int index, matrix4& out) const override;
    void GetBindMatrix(int bone, matrix4& out) const override;

    // Poses the bones for this frame's draws: the playing animation, or
    // the bind pose without one.
    void EvaluateBones();

    // The bind-pose vertices carried by BONES (one skinning matrix a bone,
    // model space) after the morph weights: the skinned positions and
    // normals, and the corner arrays of the groups. False for a resource
    // with nothing to draw.
    bool Skin(const matrix4* bones);
    // Skins by the bone matrices as they stand and draws at M.
    void RenderPosed(const matrix4* m);

    CDynamicMeshResource* Resource() const { return m_pDynamicResource; }

    // One weight a morph target, 0 at rest.
    std::vector<float> m_MorphWeights;
    // The bone matrices of the last evaluation.
    std::vector<matrix4> m_BoneMatrices;
    // What the last Skin made: per vertex, then per corner.
    std::vector<vector3> m_Skinned;
    std::vector<vector3> m_SkinnedNormals;
    std::vector<vector3> m_CornerPositions;
    std::vector<vector3> m_CornerNormals;
    std::vector<vector2> m_CornerUVs;
    std::vector<color>   m_CornerColours;

private:
    std::vector<Anim::CEvaluatedStream> m_Pose;
    Anim::CStreamData                   m_Playing;
    float                               m_BlendLeft        = 0.0f; // seconds of the cross-fade to go
    float                               m_Step             = 0.0f; // this frame's time step
    bool                                m_Posed            = false;
    const CHotPointResource*            m_pHotPoints       = nullptr;
    int                                 m_HotPointCount    = 0;
    CDynamicMeshResource*               m_pDynamicResource = nullptr;
    CImmediateMeshDrawer                m_Drawer;
};
