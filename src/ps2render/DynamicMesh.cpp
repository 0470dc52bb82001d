#include "ps2render/DynamicMesh.h"

#include "actors/HotPoints.h"
#include "animation/Skeleton.h"
#include "animation/SkeletonStream.h"
#include "ps2render/DynamicMeshResource.h"
#include "render/Geometry.h"

#include <cmath>

CDynamicMesh::CDynamicMesh(CMeshResource* resource)
    : CMesh(resource), m_pDynamicResource(dynamic_cast<CDynamicMeshResource*>(resource))
{
    if (!m_pDynamicResource)
        return;
    m_BoneMatrices.resize(size_t(m_pDynamicResource->m_Skeleton.GetNumBones()));
    for (matrix4& b : m_BoneMatrices)
        b.Identity();
    m_MorphWeights.assign(size_t(m_pDynamicResource->GetNumMorphTargets()), 0.0f);
    m_Pose.resize(m_BoneMatrices.size());
}

CDynamicMesh::~CDynamicMesh() = default;

Anim::CSkeleton* CDynamicMesh::GetSkeletonPtr() const
{
    return m_pDynamicResource ? &m_pDynamicResource->m_Skeleton : nullptr;
}

int CDynamicMesh::GetMaterialCount() const { return m_pDynamicResource ? m_pDynamicResource->m_Materials.Size() : 0; }

int CDynamicMesh::GetMaterial(int index) const
{
    if (index < 0 || index >= GetMaterialCount())
        return -1;
    return m_pDynamicResource->m_Materials.m_Entries[size_t(index)].m_Material;
}

int CDynamicMesh::GetTriangleCount() const { return m_pDynamicResource ? m_pDynamicResource->GetNTriangles() : 0; }

int CDynamicMesh::GetGlobalMaterialIndex(int index) const { return GetMaterial(index); }

bool CDynamicMesh::Skin(const matrix4* bones)
{
    const CDynamicMeshResource* r = m_pDynamicResource;
    if (!r || !r->IsDrawable() || !bones)
        return false;
    const size_t vertices = r->m_Positions.size();
    m_Skinned.assign(r->m_Positions.begin(), r->m_Positions.end());
    for (size_t t = 0; t < r->m_MorphTargets.size() && t < m_MorphWeights.size(); ++t)
    {
        const float w = m_MorphWeights[t];
        if (w == 0.0f)
            continue;
        const CDynamicMeshResource::CMorphTarget& target = r->m_MorphTargets[t];
        for (size_t i = 0; i < target.m_Vertices.size(); ++i)
            m_Skinned[target.m_Vertices[i]] += target.m_Deltas[i] * w;
    }
    // Rigid: every vertex moves with its one bone (the loader refused
    // bones outside the skeleton).
    m_SkinnedNormals.resize(vertices);
    for (size_t i = 0; i < vertices; ++i)
    {
        const matrix4& b    = bones[r->m_Bones[i]];
        m_Skinned[i]        = b.TransformPoint(m_Skinned[i]);
        m_SkinnedNormals[i] = b.TransformDirection(r->m_Normals[i]);
    }
    const size_t corners = r->m_Indices.size();
    m_CornerPositions.resize(corners);
    m_CornerNormals.resize(corners);
    m_CornerUVs.resize(corners);
    m_CornerColours.resize(corners);
    for (size_t c = 0; c < corners; ++c)
    {
        const u32 v          = r->m_Indices[c];
        m_CornerPositions[c] = m_Skinned[v];
        m_CornerNormals[c]   = m_SkinnedNormals[v];
        m_CornerUVs[c]       = r->m_UVs[v];
        m_CornerColours[c]   = r->m_Colours[v];
    }
    return true;
}

void CDynamicMesh::Update(float dt, float* previousTime, float* currentTime)
{
    CMesh::Update(dt, previousTime, currentTime);
    if (const Anim::CSkeletonStream* stream = StreamOf(m_Playing.m_animIndex))
        stream->UpdateTime(m_Playing, dt);
    m_Step  = dt;
    m_Posed = false;
}

void CDynamicMesh::SetAnimation(const CAnimData& data)
{
    const Anim::CSkeletonStream* stream = StreamOf(data.m_Animation);
    if (!stream)
        return;
    const bool first      = m_Playing.m_animIndex < 0;
    m_Playing             = Anim::CStreamData();
    m_Playing.m_animIndex = data.m_Animation;
    m_Playing.m_playMode  = int(data.m_PlayMode) & 3;
    m_Playing.m_speed     = data.m_Speed;
    m_Playing.m_direction = m_Playing.m_playMode & 2 ? -1 : 1;
    m_Playing.m_time      = m_Playing.m_playMode & 2 ? stream->m_duration : 0.0f;
    m_BlendLeft           = first || data.m_BlendType == BLEND_NONE ? 0.0f : data.m_BlendTime;
    stream->UpdateTime(m_Playing, 0.0f);
    m_Posed = false;
}

void CDynamicMesh::EvaluateBones()
{
    const CDynamicMeshResource* r = m_pDynamicResource;
    if (!r || m_Posed)
        return;
    m_Posed = true;
    matrix4 root;
    root.Identity();
    const Anim::CSkeletonStream* stream = StreamOf(m_Playing.m_animIndex);
    if (!stream)
    {
        r->m_Skeleton.EvaluateZeroPose(m_BoneMatrices.data(), root);
        return;
    }
    // The pose on show moves towards the new animation by the share of
    // the fade this frame takes.
    float weight = 1.0f;
    if (m_BlendLeft > 0.0f)
    {
        weight = m_Step >= m_BlendLeft ? 1.0f : m_Step / m_BlendLeft;
        m_BlendLeft -= m_Step;
    }
    const Anim::CSkeletonStream* streams[] = {stream};
    const Anim::CStreamData*     datas[]   = {&m_Playing};
    r->m_Skeleton.Evaluate(m_BoneMatrices.data(), root, m_Pose.data(), 1, streams, datas, weight, 0, nullptr, nullptr,
                           nullptr);
}

void CDynamicMesh::SetHotPoints(const CHotPointResource* records, int count, int)
{
    if (count == 0)
        return;
    m_pHotPoints    = records;
    m_HotPointCount = count;
}

void CDynamicMesh::GetBindMatrix(int bone, matrix4& out) const
{
    out.Identity();
    if (m_pDynamicResource)
        m_pDynamicResource->m_Skeleton.GetBindMatrix(bone, out);
}

void CDynamicMesh::GetHotPoint(int index, matrix4& out) const
{
    if (!m_pHotPoints || index < 0 || index >= m_HotPointCount || !m_pDynamicResource)
        return;
    const CHotPointResource& h = m_pHotPoints[index];
    // A bone outside the skeleton (it comes from the actor type) is none.
    if (h.m_Bone < 0 || size_t(h.m_Bone) >= m_BoneMatrices.size())
        return;
    // R.B.T(v).H: H the bone's skinning matrix, B its bind matrix, v the
    // offset carried by B.
    const Anim::CSkeleton& s  = m_pDynamicResource->m_Skeleton;
    matrix4                h2 = m_BoneMatrices[size_t(h.m_Bone)];
    const vector3          v  = s.TransformByBindMatrix(h.m_Bone, h.m_Position);
    h2.Translate(h2.TransformDirection(v));
    matrix4 b;
    s.GetBindMatrix(h.m_Bone, b);
    out = Anim::RotationMatrix(h.m_Orientation) * b * h2;
}

void CDynamicMesh::Render(const matrix4* m)
{
    const CDynamicMeshResource* r = m_pDynamicResource;
    if (!r || !r->IsDrawable())
        return;
    EvaluateBones();
    RenderPosed(m);
}

void CDynamicMesh::RenderPosed(const matrix4* m)
{
    const CDynamicMeshResource* r = m_pDynamicResource;
    if (!r || !Skin(m_BoneMatrices.data()))
        return;
    matrix4 world;
    world.Identity();
    if (m)
        world = *m;
    const CImmediateCorners corners = {m_CornerPositions.data(), m_CornerNormals.data(), m_CornerUVs.data(),
                                       m_CornerColours.data()};
    m_Drawer.Draw(*this, world, r->m_Materials, r->m_Groups, corners, r->m_SphereCentre, r->m_SphereRadius);
}
