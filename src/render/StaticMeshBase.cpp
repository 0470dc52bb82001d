/*
 * Plays one animation stream on a rigid mesh, turning its root into motion per update and its
 * bones into places for child meshes. Update calls ServiceAnimation, which advances m_StreamData
 * and refreshes the absolute and relative root values that the getters hand out. RenderHierarchy
 * evaluates the stream from the same m_StreamData without advancing it, so drawing twice between
 * updates gives the same pose. SetMaterialVisibility works apart from this, on materials held by
 * the material manager.
 */
#include "render/StaticMeshBase.h"

#include "animation/Skeleton.h"
#include "animation/SkeletonStream.h"
#include "data/GameServices.h"
#include "render/Geometry.h"
#include "render/MaterialManager.h"
#include "render/MeshResource.h"

namespace
{
const quaternion kNoTurn(0.0f, 0.0f, 0.0f, 1.0f);
const vector3    kOrigin(0.0f, 0.0f, 0.0f);

// The play modes that start at the stream's end.
bool AnimationStartsAtEnd(int mode) { return mode == 2 || mode == 3 || mode == 6 || mode == 7; }
} // namespace

CStaticMeshBase::CStaticMeshBase(CMeshResource* resource)
    : CMesh(resource), m_pResource(resource), m_PreviousRootRotation(kNoTurn), m_PreviousRootTranslation(kOrigin),
      m_RootRotation(kNoTurn), m_RootTranslation(kOrigin), m_RelativeRootRotation(kNoTurn),
      m_RelativeRootTranslation(kOrigin)
{
}

CStaticMeshBase::~CStaticMeshBase() = default;

void CStaticMeshBase::Update(float dt, float*, float*)
{
    m_Time += dt;
    ServiceAnimation(dt);
}

void CStaticMeshBase::ServiceAnimation(float dt)
{
    if (AnimationCount() < 1)
        return;
    if (!m_Started)
    {
        m_pStream                 = StreamOf(0);
        m_PreviousRootRotation    = kNoTurn;
        m_PreviousRootTranslation = kOrigin;
        m_Started                 = 1;
    }
    // A stream not loaded (or named by no index) advances nothing.
    if (!m_pStream || !m_pStream->IsPlayable())
        return;
    m_pStream->UpdateTime(m_StreamData, dt);
    m_pStream->EvaluateRoot(m_RootRotation, m_RootTranslation, m_StreamData);
    // Both differences need the root of the update before, so the previous values are overwritten
    // only after them. A root that moves from z 10 to z 12 gives a step of 2.
    m_RelativeRootTranslation = m_RootTranslation - m_PreviousRootTranslation;
    const quaternion& p       = m_PreviousRootRotation;
    // Negating w alone gives the negative of the conjugate, which for a unit quaternion is the
    // same rotation as the inverse. The product is the turn since the last update; with no change
    // it comes out as (0, 0, 0, -1), which is also no turn.
    m_RelativeRootRotation    = quaternion(p.x, p.y, p.z, -p.w) * m_RootRotation;
    m_PreviousRootTranslation = m_RootTranslation;
    m_PreviousRootRotation    = m_RootRotation;
}

void CStaticMeshBase::SetAnimation(const CAnimData& data)
{
    if (AnimationCount() < 1)
        return;
    m_pStream               = StreamOf(data.m_Animation);
    // These modes start one frame before the end: a duration of 2 at 30 frames per second gives 2
    // - 1/30, about 1.967. Without a stream or a positive frame rate the start is 0, which also
    // avoids a division by zero.
    m_StreamData.m_time     = (m_pStream && AnimationStartsAtEnd((int)data.m_PlayMode) && m_pStream->m_frameRate > 0)
                                  ? m_pStream->m_duration - 1.0f / (float)m_pStream->m_frameRate
                                  : 0.0f;
    m_StreamData.m_playMode = (int)data.m_PlayMode;
}

Anim::CSkeleton* CStaticMeshBase::GetSkeletonPtr() const { return m_pHierarchy ? m_pHierarchy->m_pSkeleton : nullptr; }

void CStaticMeshBase::RenderHierarchy(const matrix4* m)
{
    if (!m_pHierarchy)
    {
        Render(m);
        return;
    }
    const Anim::CSkeleton* skeleton = m_pHierarchy->m_pSkeleton;
    const int              bones    = skeleton ? skeleton->GetNumBones() : 0;
    // This has to come before the evaluation, because the arrays below hold 32 entries and
    // Evaluate is not told their size.
    if (bones > MAX_BONES)
    {
        GameServices::LogWarning("Static mesh heirarchy has more than %d bones.  Render Skipped.\n", (int)MAX_BONES);
        return;
    }
    if (!m_pStream || !skeleton || !m_pStream->IsPlayable())
        return;
    Anim::CEvaluatedStream       pose[MAX_BONES];
    matrix4                      matrices[MAX_BONES];
    const Anim::CSkeletonStream* streams[1] = {m_pStream};
    const Anim::CStreamData*     datas[1]   = {&m_StreamData};
    skeleton->Evaluate(matrices, *m, pose, 1, streams, datas, 1.0f, 0, nullptr, nullptr, nullptr);
    // Bone 0 carries no child mesh, so child i is drawn at bone i + 1: a skeleton of 4 bones
    // serves children 0 to 2, and further children are not drawn.
    for (int i = 0; i < bones - 1 && i < m_pHierarchy->m_ChildCount; ++i)
        if (CMesh* child = m_pHierarchy->m_pChildren[i])
            child->Render(&matrices[i + 1]);
}

void CStaticMeshBase::SetMaterialVisibility(int material, float visibility)
{
    if (material < 0 || !m_pResource || !g_pMaterialManager)
        return;
    const CMaterialList::CImplementation& entries = m_pResource->m_Materials.m_Entries;
    // Walk the chain of records of the same material; a bounded walk stays
    // safe on a broken chain.
    for (int i = material, steps = 0; i >= 0 && i < (int)entries.size() && steps <= (int)entries.size();
         i = entries[(size_t)i].m_NextSame, ++steps)
    {
        CBaseMaterial* m = g_pMaterialManager->GetMaterial(entries[(size_t)i].m_Material);
        if (!m)
            continue;
        // Visibility acts as a switch here, so 0.5 does the same as 1.0. The flag sits on the
        // manager's material, not on this instance, and stays until it is set back.
        if (visibility <= 0.0f)
            m->m_Flags &= ~(u32)CBaseMaterial::FLAG_DEFERRED;
        else
            m->m_Flags |= (u32)CBaseMaterial::FLAG_DEFERRED;
    }
}

int CStaticMeshBase::GetLocalMaterialIndexByName(const char* name) const
{
    if (!m_pResource || !name)
        return -1;
    return m_pResource->m_Materials.m_Names.find(name);
}

void CStaticMeshBase::GetAbsoluteRootTranslate(vector3& t) const { t = m_pStream ? m_RootTranslation : kOrigin; }

void CStaticMeshBase::GetRelativeRootTranslate(vector3& t) const
{
    t = m_pStream ? m_RelativeRootTranslation : kOrigin;
}

void CStaticMeshBase::GetAbsoluteRootRotate(quaternion& q) const { q = m_pStream ? kNoTurn * m_RootRotation : kNoTurn; }

void CStaticMeshBase::GetRelativeRootRotate(quaternion& q) const
{
    q = m_pStream ? kNoTurn * m_RelativeRootRotation : kNoTurn;
}
