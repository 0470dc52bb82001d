// The skinned mesh instance: plays queued animation streams on the skeleton
// of its resource (cross-fades, pairs blended by a weight, loop counting,
// root motion handed to the actor), up to three animation layers over bone
// ranges and six morph expression layers; evaluates one matrix per bone for
// the renderer, with hot points, bone overrides and a skeleton override.
// The renderer's skinned mesh derives from it: after construction it calls
// InitBlendStream and InitEvaluatedMatrices (and, with morph targets, makes
// the morph table and record); per frame Update, EvaluateSkeleton,
// GetFrustumClipTest and EvaluateMorphs.
#pragma once

#include "animation/Anim.h"
#include "animation/MorphLayerData.h"
#include "base/x_math.h"
#include "base/x_types.h"
#include "render/Geometry.h"
#include "render/Mesh.h"

class view;
class CDynamicMeshResourceBase;
namespace Morph
{
class CMorphTable;
class CMorphStream;
} // namespace Morph

class CDynamicMeshBase : public CMesh
{
public:
    enum
    {
        QUEUE_SIZE        = 3,
        MAX_LAYERS        = 3,
        EXPRESSION_LAYERS = 6, // of the 8 records kept
    };
    // m_Flags.
    enum
    {
        FLAG_ALWAYS_CLIP   = 1,  // the clip test answers 2 without testing
        FLAG_NO_ROOT_TRANS = 2,  // the root stays at the model origin
        FLAG_PAIR          = 8,  // a pair of animations plays
        FLAG_RELATIVE_TIME = 16, // an animation started with relative time
    };
    // Root flags of a request.
    enum
    {
        ROOT_HOLD_X   = 1,
        ROOT_HOLD_Y   = 2,
        ROOT_HOLD_Z   = 4,
        ROOT_TRANS_X  = 8,
        ROOT_TRANS_Y  = 16,
        ROOT_TRANS_Z  = 32,
        ROOT_ROTATE_X = 64,
        ROOT_ROTATE_Y = 128,
        ROOT_ROTATE_Z = 256,
    };
    // Request flags.
    enum
    {
        ANIM_WAIT_FOR_END  = 1,
        ANIM_RELATIVE_TIME = 2,
    };

    // The main or the pair channel: a queue of requests and the playing
    // stream's record.
    struct SChannel
    {
        s32               m_ReadIndex = -1; // -1 when the queue is empty
        s32               m_Count     = 0;
        CAnimData         m_Queue[QUEUE_SIZE];
        Anim::CStreamData m_Stream;
        u32               m_RootFlags = 0;
    };

    struct SLayerEntry
    {
        u32       m_Id = 0; // bit 1 valid, 2..19 animation, 20..23 slot, 24..31 counter
        CAnimData m_Request;
        s32       m_Mode = 0;
    };

    struct SAnimLayer
    {
        u8                m_Flags = 0; // bit 1: the layer mode handed to the evaluation
        u32               m_Id    = 0; // bit 0 in use, 2..15 slot, 16..31 use counter
        s32               m_Head  = 0;
        s32               m_Count = 0;
        SLayerEntry       m_Entries[2];
        Anim::CStreamData m_Stream; // its weight is the layer weight
        s32               m_LastTimeResult  = 0;
        f32               m_WeightBlendTime = 0.0f;
        f32               m_TargetWeight    = 1.0f;
        s16               m_FirstBone       = 0;
        s16               m_BoneCount       = 0;
    };

    typedef float (*BlendCurve)(float);

    explicit CDynamicMeshBase(CMeshResource* resource);
    ~CDynamicMeshBase() override;

    // Playback.
    void             Update(float dt, float* previousTime, float* currentTime) override;
    Anim::CSkeleton* GetSkeletonPtr() const override;
    void             SetAnimation(const CAnimData& data) override;
    void             SetAnimation(const std::vector<CAnimData>& list) override;
    void             SetAnimationPair(const CAnimData& a, const CAnimData& b) override;
    void             SetAnimationPairDelta(float delta) override;
    int              GetCurrentAnimation() const override;
    float            GetCurrentAnimationDuration() const override;
    int              GetCurrentAnimationPlayMode() const override;
    float            GetCurrentAnimationTime() const override;
    void             SetCurrentAnimationTime(float time) override;
    bool             GetAnimReachedEnd() const override;
    bool             GetAnimLooped() const override;
    int              GetAnimLoopCount() const override;
    void             GetAbsoluteRootTranslate(vector3& t) const override;
    void             GetRelativeRootTranslate(vector3& t) const override;
    void             GetAbsoluteRootRotate(quaternion& q) const override;
    void             GetRelativeRootRotate(quaternion& q) const override;

    // Hot points, bones and overrides.
    void SetHotPoints(const CHotPointResource* records, int count, int) override;
    void GetHotPoint(int index, matrix4& out) const override;
    void GetCollisionHotPoint(int index, matrix4& out) const override;
    void GetBindMatrix(int bone, matrix4& out) const override;
    void GetBoneMatrixAtGivenTime(matrix4& out, int bone, float time, int animation) const override;
    void InitializeBoneOverrideTable() const override;
    void InitializeBoneOverride(int bone, BoneOverrideCallback callback, void* user, int active) const override;
    void DeactivateOverrideBone(int bone) const override;
    void ActivateOverrideBone(int bone) const override;
    int  IsOverrideBoneActive(int bone) const override;
    void SetSkeletonOveride(void* user, PoseOverrideCallback callback) override;
    void SetSkeletonOveride(void* user, MatrixOverrideCallback callback) override;
    void ActivateSkeletonOveride(int active) override;
    int  IsSkeletonOverrideActive() const override;

    // Morph expressions.
    void LoadMorphExpressionStreams(const std::vector<const char*>& names) override;
    int  SetMorphLayerAnimation(const CMorphExpressionData& data) override;
    int  GetMorphSampleRate(int expression) const override;

    void Initialize();
    // Bone-count blend streams, twice as many when layers is non-zero.
    void InitBlendStream(int layers);
    // Bone-count identity matrices; whether the array exists.
    int  InitEvaluatedMatrices();
    bool GetHaveSetNewAnim() const { return m_Main.m_ReadIndex != -1; }
    void ClearAnimationBlending();
    void UpdateDirFromMode();
    void SetInitialAnim();
    void SetupNextAnim(float time);
    void TransferRotation(quaternion& outRoot, quaternion& outRelative, quaternion& previous, const quaternion& current,
                          quaternion& accumulated, int x, int y, int z) const;
    void TransferTranslation(vector3& outRoot, vector3& outDelta, const vector3& current, const vector3& previous,
                             int newAnim, int wentDown, const Anim::CSkeletonStream* stream,
                             const Anim::CSkeletonStream* pairStream, int x, int y, int z) const;
    BlendCurve   GetBlendEval(CMesh::eBlendType type) const;
    static float BlendEvalLinear(float t);
    static float BlendEvalAccel(float t);
    static float BlendEvalDecel(float t);
    static float BlendEvalSlowInOut(float t);

    // Writes one matrix per bone into out (the evaluated matrices when out
    // is null) and refreshes the hot points.
    void EvaluateSkeleton(matrix4* out, const matrix4& unused);
    void EvaluateHotPoints(const matrix4& root, const matrix4* bones);
    // 0 outside the view, 1 inside, 2 on the frustum (or not tested).
    int GetFrustumClipTest(const matrix4& m, view* v) const;

    // Layers: an id of 0 names none.
    int               AddAnimLayer();
    void              RemoveAnimLayer(int id);
    const SAnimLayer* GetAnimLayer(int id) const;
    void              AnimLayer_SetWeight(int id, float weight, float time);
    void              AnimLayer_SetCurrentAnimationTime(int id, float time);
    int               AnimLayer_GetAnimReachedEnd(int id) const;
    // The entry id, 0 when refused.
    int         AnimLayer_QueueAnim(int id, const CAnimData& request, int mode);
    static u32  AnimLayer_GetID(const SAnimLayer& layer) { return layer.m_Id; }
    static bool AnimLayer_IsAnimating(const SAnimLayer& layer);
    static bool AnimLayer_ShouldBeApplied(const SAnimLayer& layer);
    void        AnimLayer_Update(SAnimLayer& layer, float dt);
    int         AnimLayer_Advance(SAnimLayer& layer);
    static void AnimLayer_UpdateWeightBlend(SAnimLayer& layer, float dt);
    static void AnimLayer_FindLayerBones(SAnimLayer& layer, const Anim::CSkeletonStream& stream);
    void        AnimLayer_StartAnim(SAnimLayer& layer, int entry);

    // Morphs.
    const Morph::CMorphStream* GetMorphExpressionPtr(int expression) const;
    // The morph stream of the playing animation, null when it has none.
    const Morph::CMorphStream* GetAnimationMorphPtr() const;
    void                       UpdateMorphs(float dt);
    void                       EvaluateMorphs(int level);

    // The bone count of the resource's skeleton (0 without one).
    int                       BoneCount() const;
    CDynamicMeshResourceBase* SkinResource() const { return m_pSkinResource; }

    CMeshResource*            m_pResource     = nullptr;
    CDynamicMeshResourceBase* m_pSkinResource = nullptr; // the resource, when it is a skinned one
    u32                       m_Flags         = 0;
    SChannel                  m_Main;
    SChannel                  m_Pair;
    s32                       m_LayerCount = 0;
    SAnimLayer                m_Layers[MAX_LAYERS];
    f32                       m_PendingStartTime     = 0.0f;
    f32                       m_PairPendingStartTime = 0.0f;
    s32                       m_WaitForEnd           = 0;
    s32                       m_LastTimeResult       = 0;
    s32                       m_LoopCount            = 0;
    s32                       m_BlendState           = 0; // 0 nothing evaluated yet, 1 playing, 2 cross-fading
    f32                       m_BlendClock           = 0.0f;
    f32                       m_BlendTime            = 0.0f;
    f32                       m_BlendProgress        = 0.0f;
    f32                       m_StepWeight           = 1.0f;
    f32                       m_PairDelta            = 0.0f;
    BlendCurve                m_pBlendCurve          = BlendEvalLinear;
    vector3                   m_AbsoluteRootTranslation;
    vector3                   m_PreviousRootTranslation;
    vector3                   m_RelativeRootTranslation;
    quaternion                m_AbsoluteRootRotation;
    quaternion                m_PreviousRootRotation;
    quaternion                m_AccumulatedRotation;
    quaternion                m_RelativeRootRotation;
    Anim::CEvaluatedStream*   m_pBlendStreams      = nullptr; // owned
    Anim::CEvaluatedStream*   m_pLayerBlendStreams = nullptr; // the second run, or null
    matrix4*                  m_pEvaluatedMatrices = nullptr; // owned
    vector3                   m_RenderRootTranslation;
    matrix4                   m_RootMatrix;
    f32                       m_SpeedScaleEnds[4] = {1.0f, 1.0f, 1.0f, 1.0f};

    // Morph data: the table and record are made by the renderer's mesh when
    // its resource has morph targets; the base frees them.
    Morph::CMorphTable*          m_pMorphTable       = nullptr;
    Anim::CStreamData*           m_pMorphStreamData  = nullptr;
    s32                          m_ActiveMorphLayers = 0;
    Morph::CLayerData*           m_pMorphLayers      = nullptr; // owned, 8 records once expressions load
    f32                          m_MainTimeBefore    = 0.0f;
    f32                          m_MainTimeAfter     = 0.0f;
    f32                          m_PairTimeBefore    = 0.0f;
    f32                          m_PairTimeAfter     = 0.0f;
    s32                          m_HotPointCount     = 0;
    const CHotPointResource*     m_pHotPoints        = nullptr;
    matrix4*                     m_pHotPointMatrices = nullptr; // owned
    mutable Anim::CBoneOverride* m_pBoneOverrides    = nullptr; // owned, null until first needed
    Anim::CSkeletonOverride      m_SkeletonOverride;

private:
    const Anim::CSkeletonStream* MainStream() const { return StreamOf(m_Main.m_Stream.m_animIndex); }
    const Anim::CSkeletonStream* PairStream() const { return StreamOf(m_Pair.m_Stream.m_animIndex); }
    bool                         PairPlaying() const { return (m_Flags & FLAG_PAIR) != 0; }
    // Which channel and request the queries answer for.
    const CAnimData* PendingRequest() const;
    const SChannel&  QueryChannel() const;
    float            StartTimeFor(const CAnimData& request) const;
};
