// Starting animations and morphs on the actor's geometry, root motion, and
// per-material visibility.
#include "actors/Actor.h"
#include "actors/ActorModeDetails.h"
#include "actors/ActorTypeInfo.h"
#include "render/ActorDrawInfo.h"
#include "render/Geometry.h"

namespace
{
// The mode's "m_f" bits and the root-motion bits they ask of the geometry.
struct CRootMotionBit
{
    s32 m_ModeFlag;
    u32 m_RootFlag;
};
// Each pair turns one mode bit into one root bit, and the bits are combined by OR: mode flags 0x11
// hold 0x10 and 0x1, which give 0x1 | 0x8 = 0x9.
const CRootMotionBit kRootMotionBits[] = {
    {0x10, 0x1}, {0x20, 0x2},   {0x40, 0x4},   {0x1, 0x8},     {0x2, 0x10},
    {0x4, 0x20}, {0x100, 0x40}, {0x200, 0x80}, {0x400, 0x100},
};
// These masks must stay in step with the table above. The mode bits 0x10, 0x20 and 0x40 are in
// neither mask, so they reach the geometry without setting a drive bit on the actor.
constexpr s32 kTranslationFlags  = 0x1 | 0x2 | 0x4;
constexpr s32 kRotationFlags     = 0x100 | 0x200 | 0x400;
constexpr u16 kDrivesTranslation = 0x1;
constexpr u16 kDrivesRotation    = 0x2;
// 0x1F8 is the sum of the root bits 0x8 to 0x100, the six that the translation and rotation mode
// flags map to. It leaves out 0x1, 0x2 and 0x4.
constexpr u32 kWholeRootMotion   = 0x1F8;
} // namespace

// Returns 1 once the request has been handed to the geometry. It returns 0 without a mesh, for an
// index out of range, or when the same animation is already running.
int CActor::SetAnimation(int index, float startTime, Anim::ePlayMode mode, CMesh::eBlendType blend, float blendTime,
                         unsigned int flags)
{
    CMesh* mesh = m_pGeometry ? m_pGeometry->m_pMesh : nullptr;
    if (!mesh)
        return 0;
    // While resources load the request waits in the geometry untested.
    if (ResourcesAreLoaded())
    {
        // An index equal to the count is past the last animation too.
        if (index < 0 || index >= mesh->AnimationCount())
            return 0;
        // A repeated request must not restart a running animation. Start time, blend and flags are
        // not compared, so a call that differs only in those is dropped too. It goes through if
        // m_AnimationLock is set or the animation has reached its end.
        if (!m_AnimationLock && mesh->GetCurrentAnimation() == index &&
            mesh->GetCurrentAnimationPlayMode() == (int)mode && !mesh->GetAnimReachedEnd())
            return 0;
    }
    // The drive bits belong to the previous animation and are cleared before the new ones are
    // worked out. The early returns above leave them as they were, since the old animation goes
    // on.
    m_StateFlags &= (u16) ~(kDrivesTranslation | kDrivesRotation);
    u32                      root    = 0;
    const CActorModeDetails* details = m_pMode ? m_pMode->m_pDetails : nullptr;
    if (details)
    {
        // Mode details decide alone once they exist: with no matching flags root stays 0, even for
        // a mesh that would get the whole set below.
        s32 f = details->m_Flags;
        for (const CRootMotionBit& b : kRootMotionBits)
            if (f & b.m_ModeFlag)
                root |= b.m_RootFlag;
        if (f & kTranslationFlags)
            m_StateFlags |= kDrivesTranslation;
        if (f & kRotationFlags)
            m_StateFlags |= kDrivesRotation;
    }
    else if (mesh->m_Type == CMesh::TYPE_STATIC)
    {
        root = kWholeRootMotion;
        m_StateFlags |= kDrivesTranslation | kDrivesRotation;
    }
    CAnimData data;
    data.m_Animation = index;
    data.m_PlayMode  = mode;
    data.m_RootFlags = root;
    data.m_StartTime = startTime;
    data.m_BlendType = blend;
    data.m_BlendTime = blendTime;
    data.m_Flags     = flags;
    // The drive bits are already settled when the geometry receives the request, and the finished
    // mark is reset after it.
    m_pGeometry->SetAnimation(data);
    m_AnimationFinished = 0;
    return 1;
}

int CActor::SetAnimation(const CAnimationVariation& v, CMesh::eBlendType blend, float blendTime, unsigned int flags)
{
    // The variation's m_Scale is passed as the start time of the full overload.
    return SetAnimation(v.m_AnimationIndex, v.m_Scale, Anim::ePlayMode(v.m_PlayMode), blend, blendTime, flags);
}

bool CActor::PlayMorph(const CMorphExpressionData& d)
{
    CMesh* mesh = m_pGeometry ? m_pGeometry->m_pMesh : nullptr;
    // The range is that of the type's morph list, not of the mesh. The -1 that GetMorphIndex gives
    // without type info is turned away here as well.
    if (!mesh || !m_pTypeInfo || d.m_MorphIndex < 0 || d.m_MorphIndex >= (int)m_pTypeInfo->m_Morphs.size())
        return false;
    return mesh->SetMorphLayerAnimation(d) != -1;
}

int CActor::GetMorphIndex(const char* name) const { return m_pTypeInfo ? m_pTypeInfo->GetMorphIndex(name) : -1; }

void CActor::LoadMorphExpressions()
{
    CMesh* mesh = m_pGeometry ? m_pGeometry->m_pMesh : nullptr;
    if (!mesh || !m_pTypeInfo || m_pTypeInfo->m_Morphs.empty())
        return;
    // The list borrows the characters of the type's own strings, so those must not change during
    // the call. A name's position here equals its index in m_Morphs.
    std::vector<const char*> names;
    names.reserve(m_pTypeInfo->m_Morphs.size());
    for (const CActorTypeInfo::CMorph* m : m_pTypeInfo->m_Morphs)
        names.push_back(m->m_Name.c_str());
    mesh->LoadMorphExpressionStreams(names);
}

// Adds to m_Movement rather than replacing it, so several root steps, and the moves from
// HandleForceEvent, sum up.
void CActor::HandleRootTranslate(const vector3& t) { m_Movement += WorldDirection(t); }

int CActor::AnimationLoopNumber() const
{
    const CMesh* mesh = m_pGeometry ? m_pGeometry->m_pMesh : nullptr;
    if (!mesh || mesh->m_Type != CMesh::TYPE_DYNAMIC)
        return 0;
    // The count is raised by one, so a loop count of 0 reports loop 1. A count of -1 gives 0, and
    // lower ones are held at 0.
    int n = mesh->GetAnimLoopCount() + 1;
    return n > 0 ? n : 0;
}

void CActor::InitializeBoneOverride(int bone, CMesh::BoneOverrideCallback callback, void* data, int active) const
{
    if (m_pGeometry)
        m_pGeometry->InitializeBoneOverride(bone, callback, data, active);
}

void CActor::SetAnimationMultiplier(float m, int which)
{
    if (m_pGeometry)
        m_pGeometry->SetAnimationMultiplier(m, which);
}

float CActor::AnimationMultiplier() const { return m_pGeometry ? m_pGeometry->AnimationMultiplier() : 1.0f; }

// Gives -1 without a mesh, which SetMaterialVisibility ignores, so the result can be passed
// straight on.
int CActor::MaterialIndex(const char* name) const
{
    const CMesh* mesh = m_pGeometry ? m_pGeometry->m_pMesh : nullptr;
    return mesh ? mesh->GetLocalMaterialIndexByName(name) : -1;
}

void CActor::SetMaterialVisibility(int material, float visibility)
{
    if (material < 0)
        return;
    // A change already recorded for this material is rewritten in place, so repeated calls do not
    // pile up entries.
    if (m_pDrawInfo && m_pDrawInfo->m_pMaterialChanges)
        if (CMaterialChange* c = m_pDrawInfo->m_pMaterialChanges->Find(material))
        {
            c->m_Visibility = visibility;
            return;
        }
    if (!m_pDrawInfo)
        m_pDrawInfo = new CActorDrawInfo;
    m_pDrawInfo->Add(CMaterialChange{material, visibility});
}

void CActor::SetMaterialPlayAndHoldAtFrame(int material, int frame)
{
    if (CMesh* mesh = m_pGeometry ? m_pGeometry->m_pMesh : nullptr)
        mesh->SetMaterialPlayAndHoldAtFrame(material, frame);
}
