// The visual geometry of one user (an actor, a particle mesh, a rules
// object): a reference to the shared bundle of one geometry file, its own
// mesh instance made once the bundle is loaded, and the animation streams its
// owner names. The owner hears, in order, that the mesh exists, that its
// animations are loaded (only with streams) and that everything is loaded
// (always, also when the file could not be read). Per frame it forwards the
// update, the drawing and the bone calls to the mesh. Without a geometry
// manager a new geometry counts as loaded at once.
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

// One animation request handed to the geometry and its mesh.
struct CAnimData
{
    int               m_Animation = -1;
    Anim::ePlayMode   m_PlayMode  = Anim::PLAY_LOOP;
    u32               m_RootFlags = 0; // which root motion the animation drives
    float             m_Speed     = 1.0f;
    CMesh::eBlendType m_BlendType = CMesh::BLEND_NONE;
    float             m_BlendTime = 0.0f;
    u32               m_Flags     = 0;    // bit 0 waits for the running animation's end, bit 1 keeps the relative time
    float             m_StartTime = 0.0f; // where the actor asked the animation to start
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
    // The general form: the file, whether to load it now, the mesh-option
    // byte, whether to load its collision, and the stream list (not owned).
    CGeometry(const char* fileName, int loadNow, signed char meshOption, int loadCollision,
              const CStreamFileNamesList* streams);
    // An actor's geometry.
    CGeometry(CActor* owner, const char* fileName, const CStreamFileNamesList* streams, int loadCollision);
    // The mesh goes to the mesh loader, which deletes it on its next service.
    virtual ~CGeometry();
    CGeometry(const CGeometry&)            = delete;
    CGeometry& operator=(const CGeometry&) = delete;

    // The virtual operations, in slot order: forwarded to the mesh (nothing,
    // or false, without one).
    virtual void Update(float dt);
    virtual void Update(float dt, float* previousTime, float* currentTime);
    virtual void Render(const matrix4* localToWorld);
    virtual void GetHotPoint(int index, matrix4& m) const;
    virtual void GetCollisionHotPoint(int index, matrix4& m) const;
    virtual void GetBindMatrix(int bone, matrix4& m) const;
    virtual void GetBoneMatrixAtGivenTime(matrix4& m, int bone, float time, int animation) const;
    virtual void InitializeBoneOverrideTable() const;
    virtual void InitializeBoneOverride(int bone, CMesh::BoneOverrideCallback callback, void* user, int mode) const;
    virtual void DeactivateOverrideBone(int bone) const;
    virtual void ActivateOverrideBone(int bone) const;
    virtual int  IsOverrideBoneActive(int bone) const;
    virtual void SetSkeletonOveride(void* user, CMesh::PoseOverrideCallback callback);
    virtual void SetSkeletonOveride(void* user, CMesh::MatrixOverrideCallback callback);
    virtual void ActivateSkeletonOveride(int active);
    virtual int  IsSkeletonOverrideActive() const;

    // Fields 1, 2 and 6 to 10 to their first values.
    void Initialize();
    // Hands the request to the mesh, or keeps a copy (replacing an earlier
    // one) for when everything is loaded; with the reset flag the
    // multiplier goes back to 1.0.
    void SetAnimation(const CAnimData& data);
    void ForceMaterial(int material);
    // The larger of m and 0.0, and the reset flag.
    void  SetAnimationMultiplier(float m, int reset);
    float AnimationMultiplier() const { return m_AnimationMultiplier; }
    // Takes the pointer only: the caller owns the exchange of meshes.
    void ReplaceMesh(CMesh* mesh)
    {
        m_pMesh = mesh;
        NameMesh();
    }
    // Tells the mesh its file and owner, which its warnings name.
    void NameMesh();

    // Bytes of the geometry's mesh file, textures and animations; 0 until
    // everything is loaded. Virtual beyond the table so that a report can be
    // tested on sizes of its own.
    virtual u32 GetMeshSize() const;
    virtual u32 GetTextureSize() const;
    virtual u32 GetAnimationSize() const;
    void        AddUniqueResourcesToList(std::vector<TResourceHandle<CGeometryResources>>& list) const;
    void        AddUniqueResourcesToList(std::vector<t_AnimResHandle>& list) const;
    void        AddUniqueResourcesToList(std::vector<t_TextureResHandle>& list) const;

    // The geometry manager's ready callback; the argument is the geometry.
    static void LoadIsDoneCallback(void* geometry);
    // The mesh's animations have loaded after LoadStreams returned.
    static void MeshAnimationsLoaded(void* geometry);
    void        LoadFinished();
    void        AnimationsLoadedCallback();
    void        AllResourcesAreLoaded();

    CMesh*                              m_pMesh          = nullptr; // first
    int                                 m_ForcedMaterial = -1;
    TResourceHandle<CGeometryResources> m_Resources;
    const CStreamFileNamesList*         m_pStreams            = nullptr;
    CActor*                             m_pOwner              = nullptr;
    float                               m_AnimationMultiplier = 1.0f;
    int                                 m_ResetMultiplier     = 1;
    int                                 m_Loaded              = 0; // all resources loaded
    CAnimData*                          m_pPendingAnimation   = nullptr;
    void (*m_pCompletion)(void*)                              = nullptr;
    void* m_pCompletionArgument                               = nullptr;

    // The bundle's octree, alive while the handle is held.
    const CCollisionOctree* m_pCollisionOctree = nullptr;
    x_std::string           m_FileName;
    // Set while the mesh's streams are still loading.
    int m_WaitingForAnimations = 0;

private:
    void Construct(const char* fileName, int loadNow, signed char meshOption, int loadCollision);
};
