// The base of every drawable mesh instance: its animation lists (one index
// space over the animation list then the cinema list), copies of the
// resource's material timers, a forced material and a single-material
// substitution table, alternative texture sets, bounds, shadow type and an
// optional hierarchy of child meshes bound to a skeleton's bones. The
// renderer's mesh kinds derive from it and draw.
#pragma once

#include "animation/Anim.h"
#include "base/x_math.h"
#include "base/x_string.h"
#include "base/x_types.h"
#include "data/resources/EngineResources.h"

#include <vector>

struct CAnimData;
struct CHotPointResource;
class CAnimTimer;
class CMeshResource;
struct CLoadedAnim;
struct CLoadedMorph;
namespace Anim
{
class CSkeleton;
}

// A request to play one morph of the mesh's morph expressions: it ramps in,
// holds and ramps out over the three times (seconds).
struct CMorphExpressionData
{
    int   m_MorphIndex  = -1;
    int   m_PlayMode    = 1;
    float m_Strength    = 1.0f;
    float m_RampInTime  = 0.0f;
    float m_HoldTime    = 0.0f;
    float m_RampOutTime = 0.0f;
};

class CMesh
{
public:
    // Any value may come from data: 2 to 4 pick the eased cross-fade curves.
    enum eBlendType : s32
    {
        BLEND_NONE   = 0,
        BLEND_LINEAR = 1,
        BLEND_SMOOTH = 2,
    };
    // m_Type: the kind of mesh resource it was made from.
    enum MeshType
    {
        TYPE_NONE    = 0, // made without a resource
        TYPE_STATIC  = 1, // rigid, root motion taken whole
        TYPE_DYNAMIC = 2, // skinned: hot points follow its bones
        TYPE_WATER   = 3,
    };

    struct CTextureSetSubInfo
    {
        x_std::string  m_Name;
        x_std::strings m_TextureFiles;
    };

    struct CTextureSetStageInfo
    {
        std::vector<u8> m_Stages; // per texture of the material: an index into a set's file names
    };

    struct CTextureSetInfo
    {
        std::vector<CTextureSetSubInfo>   m_Sets;
        std::vector<CTextureSetStageInfo> m_Stages; // one per material
        u8                                m_SetCount       = 0;
        u8                                m_TexturesPerSet = 0;
        u8                                m_MaterialCount  = 0;
    };

    struct CMeshFace
    {
        vector3 m_Corners[3];
    };

    // The streams of one list; handles keep their resources referenced.
    class CAnimations
    {
    public:
        CAnimations() = default;
        ~CAnimations();
        CAnimations(const CAnimations&)            = delete;
        CAnimations& operator=(const CAnimations&) = delete;

        void Initialize();
        // Requests every named stream (and morph); 1.
        int  Load(const std::vector<x_std::string>& names, const std::vector<x_std::string>& morphNames, CMesh* mesh);
        int  AllAnimationsLoaded() const;
        void AddUniqueResourcesToList(std::vector<t_AnimResHandle>& list) const;
        int  GetSize() const;
        // The stream of entry i, null when i names none or it is not loaded.
        const Anim::CSkeletonStream* Stream(int i) const;

        std::vector<t_AnimResHandle>  m_Handles;
        std::vector<t_MorphResHandle> m_MorphHandles;
        std::vector<s16>              m_MorphIndex;
        s32                           m_Count = 0;
    };

    struct CHierarchy
    {
        Anim::CSkeleton* m_pSkeleton  = nullptr;
        s32              m_ChildCount = 0; // the skeleton's bone count
        CMesh**          m_pChildren  = nullptr;
    };

    struct CMaterialSubstitution
    {
        s32   m_Source      = -1; // global material index, -1 free
        s32   m_Replacement = -1;
        void* m_pGroup      = nullptr; // the replacement's render group
    };

    struct CTextureSetMaterial
    {
        s32   m_Source   = -1;
        s32   m_Material = -1;
        void* m_pGroup   = nullptr;
    };

    typedef const matrix4& (*BoneOverrideCallback)(const matrix4*, const matrix4*, const vector3&, int, void*);
    typedef void (*PoseOverrideCallback)(void*, Anim::CEvaluatedStream*);
    typedef void (*MatrixOverrideCallback)(void*, matrix4*);

    CMesh();
    explicit CMesh(CMeshResource* resource);
    CMesh(const CMesh&)            = delete;
    CMesh& operator=(const CMesh&) = delete;

    // The virtual operations, in slot order.
    virtual ~CMesh();
    virtual void             Update(float dt, float* previousTime, float* currentTime);
    virtual void             Render(const matrix4*) = 0;
    virtual void             RenderHierarchy(const matrix4* m);
    virtual Anim::CSkeleton* GetSkeletonPtr() const { return nullptr; }
    virtual int              HasGeometry() const { return 0; }
    virtual int              GetFace(int, CMeshFace& face) const;
    virtual int              GetMaterialCount() const { return 0; }
    // The global index of the mesh's material n; negative when none.
    virtual int   GetMaterial(int) const { return -1; }
    virtual int   GetTriangleCount() const { return 0; }
    virtual int   GetGlobalMaterialIndex(int) const { return -1; }
    virtual void  ShowSubspaces(int, const int*) {}
    virtual void  HideSubspaces(int, const int*) {}
    virtual void  SetMaterialVisibility(int, float) {}
    virtual int   GetLocalMaterialIndexByName(const char*) const { return -1; }
    virtual int   GetNRenderTargetMaterials() { return 0; }
    virtual int   GetRenderTargetMaterialN(int) { return 0; }
    virtual void  SetMaterialNToRenderTargetAtN(int, int) {}
    virtual void  SetAnimation(const CAnimData& data);
    virtual void  SetAnimation(const std::vector<CAnimData>&) {}
    virtual void  SetAnimationPair(const CAnimData&, const CAnimData&) {}
    virtual void  SetAnimationPairDelta(float) {}
    virtual int   GetCurrentAnimation() const { return -1; }
    virtual float GetCurrentAnimationDuration() const { return -1.0f; }
    virtual int   GetCurrentAnimationPlayMode() const { return 0; }
    virtual float GetCurrentAnimationTime() const { return -1.0f; }
    virtual void  SetCurrentAnimationTime(float) {}
    virtual void  SetAnimationSpeedScaler(float) {}
    virtual int   LoadStreams(const std::vector<x_std::string>& names, const std::vector<x_std::string>& morphNames);
    virtual void  SetHotPoints(const CHotPointResource*, int, int) {}
    // The hot point's matrix in mesh space at the current pose; the base
    // mesh leaves m as it is.
    virtual void GetHotPoint(int, matrix4&) const {}
    virtual void GetCollisionHotPoint(int, matrix4&) const {}
    virtual void GetBindMatrix(int, matrix4&) const {}
    virtual void GetBoneMatrixAtGivenTime(matrix4&, int, float, int) const {}
    virtual bool GetAnimReachedEnd() const { return false; }
    virtual bool GetAnimLooped() const { return false; }
    virtual void LoadMorphStreams(const std::vector<x_std::string>&) {}
    virtual void LoadMorphExpressionStreams(const std::vector<const char*>&) {}
    // -1 when the morph cannot be played.
    virtual int SetMorphLayerAnimation(const CMorphExpressionData&) { return -1; }
    // Frames per second of a morph expression's stream.
    virtual int  GetMorphSampleRate(int) const { return 30; }
    virtual void GetAbsoluteRootTranslate(vector3& t) const { t = vector3(0.0f, 0.0f, 0.0f); }
    virtual void GetRelativeRootTranslate(vector3& t) const { t = vector3(0.0f, 0.0f, 0.0f); }
    virtual void GetAbsoluteRootRotate(quaternion& q) const { q = quaternion(0.0f, 0.0f, 0.0f, 1.0f); }
    virtual void GetRelativeRootRotate(quaternion& q) const { q = quaternion(0.0f, 0.0f, 0.0f, 1.0f); }
    virtual int  GetNumberofLODs() const { return 0; }
    virtual void InitializeBoneOverrideTable() const {}
    virtual void InitializeBoneOverride(int, BoneOverrideCallback, void*, int) const {}
    virtual void DeactivateOverrideBone(int) const {}
    virtual void ActivateOverrideBone(int) const {}
    virtual int  IsOverrideBoneActive(int) const { return 1; }
    virtual void SetSkeletonOveride(void*, PoseOverrideCallback) {}
    virtual void SetSkeletonOveride(void*, MatrixOverrideCallback) {}
    virtual void ActivateSkeletonOveride(int) {}
    virtual int  IsSkeletonOverrideActive() const { return 1; }
    virtual void ForceMaterial(int material);
    virtual int  GetMaterial() { return 0; }
    virtual void SetHairClothFrameOffset(unsigned int) {}
    // The loops the running animation has made (the skinned mesh counts them).
    virtual int GetAnimLoopCount() const { return 0; }
    // Virtual beyond the table, so that a mesh can watch the actor's calls.
    // Animated materials by local index: an index outside the timers or a
    // material without a timer is ignored (and has rate 0).
    virtual void  SetMaterialPlaybackRate(int material, float rate);
    virtual float GetMaterialPlaybackRate(int material) const;
    virtual void  SetMaterialPlayAndHoldAtFrame(int material, int frame);
    // An index at or beyond the set count changes nothing.
    virtual void SelectTextureSet(int set);

    int  LoadCinemaStreams(const x_std::string& name);
    int  AllAnimationsLoaded() const;
    void AddUniqueResourcesToList(std::vector<t_AnimResHandle>& list) const;
    int  GetAnimationSize() const;
    // 0.0 for an index that names no loaded stream.
    float        GetAnimationDuration(int index) const;
    unsigned int GetCurrentAnimationFile() const;
    void         SetShadowType(int type) { m_ShadowType = type; }
    int          GetShadowType() const { return m_ShadowType; }
    void         SetBounds(const vector3* bounds);
    void         ForceSingleMaterial(int source, int replacement);
    int          CreateTextureSets(const CTextureSetInfo& info);
    void         InitMeshHierarchy(Anim::CSkeleton* skeleton, CMesh** meshes, int count);
    void         KillMeshHierarchy();

    // The streams of both lists together.
    int AnimationCount() const;
    // The stream an index names (animation list, then cinema list); null
    // when it names none or the stream is not loaded.
    const Anim::CSkeletonStream* StreamOf(int index) const;
    // The handle an index names, null when none.
    const t_AnimResHandle* HandleOf(int index) const;

    static void LoadedMeshAnimation(void* record);
    static void LoadedMeshMorph(void* record);
    void        LoadedAnAnimation(const t_AnimResHandle& handle);
    void        LoadedAMorph(int index);

    f32                      m_Time = 0.0f;
    s32                      m_Type = TYPE_NONE;
    x_std::string            m_Source; // who drew it from which file, for warnings
    CAnimations*             m_pAnimations             = nullptr;
    CAnimations*             m_pCinemaAnimations       = nullptr;
    CHierarchy*              m_pHierarchy              = nullptr;
    u32                      m_CurrentAnimationNameCRC = 0;
    vector3                  m_Bounds[3];
    f32                      m_BoundingRadius   = 0.0f;
    s32                      m_AnimationsLoaded = 1;
    s32                      m_ShadowType       = 1;
    std::vector<CAnimTimer*> m_MaterialTimers;
    s32                      m_ForcedMaterial = -1;
    CMaterialSubstitution*   m_pSubstitutions = nullptr;
    // The substitution table's record count and the texture sets' material
    // count share this member.
    s32                   m_MaterialRecordCount = 0;
    s32                   m_SubstitutionsActive = 0;
    CTextureSetMaterial** m_pTextureSets        = nullptr;
    s32                   m_TextureSetCount     = 0;
    s32                   m_SelectedTextureSet  = 0;

    // Run once when the streams finish loading after LoadStreams returned
    // (the geometry waits on it).
    void (*m_pAnimationsLoadedCallback)(void*) = nullptr;
    void* m_pAnimationsLoadedArgument          = nullptr;
    // Ready callbacks not yet run: withdrawn when the mesh goes first.
    std::vector<CLoadedAnim*>  m_PendingAnims;
    std::vector<CLoadedMorph*> m_PendingMorphs;

    // Written by the actor before it draws the mesh.
    u32   m_DrawFlag       = 0;
    float m_CameraDistance = 0.0f;
    // One-shot lighting requests, cleared by the draw that reads them: the
    // ambient tint (the lights come in the transform microcode's form) and
    // the light selection the light manager is asked with (recompute).
    s32 m_LightRequest[2] = {0, 0};
    // The frame the mesh's animated textures show.
    s32 m_TextureAnimationFrame = 0;
};

// The argument of a stream's ready callback.
struct CLoadedAnim
{
    CMesh*          m_pMesh = nullptr;
    t_AnimResHandle m_Handle;
};

// The argument of a morph's ready callback.
struct CLoadedMorph
{
    CMesh* m_pMesh = nullptr;
    int    m_Index = 0;
};
