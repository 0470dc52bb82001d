// All of one actor's bone overrides. Each override is registered with the
// owner's mesh; the mesh then calls back for the bone with the owner as its
// data, and the owner hands the call to its manager.
#pragma once

#include "ai/AIBoneOverride.h"
#include "base/safe_ptr.h"
#include "render/Mesh.h"

#include <vector>

class CActor;

class CBoneOverrideManager
{
public:
    CBoneOverrideManager() { Init(); }
    virtual ~CBoneOverrideManager();
    CBoneOverrideManager(const CBoneOverrideManager&)            = delete;
    CBoneOverrideManager& operator=(const CBoneOverrideManager&) = delete;

    void Init();
    void SetOwner(CActor* owner);
    // What the mesh calls for the overridden bones, given the owner as data
    // (the AI's static callback); until set, overrides are made but not
    // registered with the mesh.
    void SetMeshCallback(CMesh::BoneOverrideCallback callback) { m_pMeshCallback = callback; }

    CAIBoneOverride* GetBoneOverride(int bone) const;
    // The bone's override, made and registered on first use; null without an
    // owner, or when the owner's skeleton lacks the bone or the reference bone.
    CAIBoneOverride* InitializeBoneOverride(int bone, int referenceBone);
    // The local matrix to use for the bone: the given one when it has no override.
    const matrix4& HandleBoneOverrideCallback(int bone, const matrix4* parent, const matrix4* local,
                                              const vector3& offset);

    safe_ptr<CActor>              m_Owner;
    std::vector<CAIBoneOverride*> m_Overrides; // owned, in creation order
    CMesh::BoneOverrideCallback   m_pMeshCallback = nullptr;
};
