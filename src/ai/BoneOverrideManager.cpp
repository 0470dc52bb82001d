/*
 * Keeps overrides in a list searched by bone number, so InitializeBoneOverride makes at most one
 * entry per bone. A new entry is also registered with the owner if a mesh callback has been set;
 * when that callback later arrives, HandleBoneOverrideCallback finds the entry and lets it work
 * out the matrix. SetOwner must come before the first InitializeBoneOverride, and so must
 * SetMeshCallback if the mesh is to call back for that bone.
 */
#include "ai/BoneOverrideManager.h"

#include "actors/Actor.h"
#include "animation/Skeleton.h"
#include "base/x_printf.h"
#include "render/Geometry.h"

CBoneOverrideManager::~CBoneOverrideManager()
{
    for (CAIBoneOverride* o : m_Overrides)
        delete o;
    m_Overrides.clear();
    m_Owner = nullptr;
}

void CBoneOverrideManager::Init() { m_Owner = nullptr; }

void CBoneOverrideManager::SetOwner(CActor* owner) { m_Owner = owner; }

CAIBoneOverride* CBoneOverrideManager::GetBoneOverride(int bone) const
{
    for (CAIBoneOverride* o : m_Overrides)
        if (o->m_Bone == bone)
            return o;
    return nullptr;
}

CAIBoneOverride* CBoneOverrideManager::InitializeBoneOverride(int bone, int referenceBone)
{
    CActor* owner = m_Owner;
    if (!owner)
        return nullptr;
    // A repeated request returns the entry already made and ignores the new reference bone.
    if (CAIBoneOverride* existing = GetBoneOverride(bone))
        return existing;
    // An owner not yet (or never) given a skeleton keeps its overrides on
    // the identity bind pose; one that has a skeleton must have the bones.
    const CMesh*           mesh     = owner->m_pGeometry ? owner->m_pGeometry->m_pMesh : nullptr;
    const Anim::CSkeleton* skeleton = mesh ? mesh->GetSkeletonPtr() : nullptr;
    const int              bones    = skeleton ? skeleton->GetNumBones() : 0;
    if (bones > 0 && (bone < 0 || bone >= bones || referenceBone < 0 || referenceBone >= bones))
    {
        Warn("bone override of bone %d from bone %d refused: the skeleton has %d bones", bone, referenceBone, bones);
        return nullptr;
    }
    CAIBoneOverride* o = new CAIBoneOverride;
    o->SetBoneID(bone, referenceBone);
    if (m_pMeshCallback)
        owner->InitializeBoneOverride(bone, m_pMeshCallback, owner, 1);
    m_Overrides.push_back(o);
    return o;
}

const matrix4& CBoneOverrideManager::HandleBoneOverrideCallback(int bone, const matrix4* parent, const matrix4* local,
                                                                const vector3& offset)
{
    CAIBoneOverride* o = GetBoneOverride(bone);
    // Without an override the caller's own matrix is returned by reference, so local must not be
    // null.
    return o ? o->BoneOverrideCallback(parent, local, offset, m_Owner) : *local;
}
