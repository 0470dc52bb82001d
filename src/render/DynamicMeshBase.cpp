// The skinned mesh's playback: requests, cross-fades, pairs, loops and root
// motion. Evaluation and hot points are in DynamicMeshBaseSkeleton.cpp,
// layers and morphs in DynamicMeshBaseLayers.cpp.
#include "render/DynamicMeshBase.h"

#include "animation/MorphTable.h"
#include "animation/Skeleton.h"
#include "animation/SkeletonStream.h"
#include "base/x_math.h"
#include "data/GameServices.h"
#include "render/DynamicMeshResourceBase.h"

#include <cmath>

namespace
{
const quaternion kIdentity(0.0f, 0.0f, 0.0f, 1.0f);
const vector3    kZero(0.0f, 0.0f, 0.0f);

// Modes that begin at the last frame and run backward. Modes come in twos, such as 2 and 3, where
// the odd one plays once; OnceVariant relies on that by setting the low bit.
bool StartsAtEnd(int mode) { return mode == 2 || mode == 3 || mode == 6 || mode == 7; }

// The mode that plays once: 0 to 1, 2 to 3, 4 to 5, 6 to 7.
int OnceVariant(int mode) { return (mode >= 0 && mode <= 7) ? (mode | 1) : mode; }

// Bone 0's translation and rotation interpolated between a record's keys,
// the rotation the short way and renormalised.
void RootAtKeys(const Anim::CSkeletonStream& s, const Anim::CStreamData& d, vector3& t, quaternion& q)
{
    Anim::CVector3 a, b;
    s.GetTranslateKey(0, d.m_key0, a);
    s.GetTranslateKey(0, d.m_key1, b);
    const float f = d.m_fraction;
    t.Set(a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), a.z + f * (b.z - a.z));
    quaternion q0, q1;
    s.GetRotateKey(0, d.m_key0, q0);
    s.GetRotateKey(0, d.m_key1, q1);
    q = Anim::BlendQuaternion(q0, q1, f);
}

vector3 TranslateKey(const Anim::CSkeletonStream* s, int frame)
{
    Anim::CVector3 k{0.0f, 0.0f, 0.0f};
    if (s)
        s->GetTranslateKey(0, frame, k);
    return vector3(k.x, k.y, k.z);
}

vector3 LastKey(const Anim::CSkeletonStream* s) { return TranslateKey(s, s ? s->m_numFrames - 1 : 0); }

vector3 TransAt(const Anim::CSkeletonStream* s, float time)
{
    vector3 t = kZero;
    if (s && s->m_numFrames > 0)
        s->TimeToTrans(time, t);
    return t;
}

vector3 Lerp(const vector3& a, const vector3& b, float t) { return a + (b - a) * t; }

quaternion Normalised(quaternion q)
{
    q.Normalize();
    return q;
}
} // namespace

// The cast leaves the skin resource null when the resource is null or of another kind; the mesh
// then has no skeleton and a bone count of 0.
CDynamicMeshBase::CDynamicMeshBase(CMeshResource* resource)
    : CMesh(resource), m_pResource(resource), m_pSkinResource(dynamic_cast<CDynamicMeshResourceBase*>(resource))
{
    Initialize();
    if (m_pSkinResource)
        m_pSkinResource->m_MorphHandles.reserve(20);
}

CDynamicMeshBase::~CDynamicMeshBase()
{
    delete[] m_pBlendStreams;
    delete[] m_pEvaluatedMatrices;
    delete[] m_pHotPointMatrices;
    delete[] m_pBoneOverrides;
    delete[] m_pMorphLayers;
    delete m_pMorphTable;
    delete m_pMorphStreamData;
    Initialize();
}

// Frees nothing: the owned arrays and tables are only set to null, so they must be deleted before
// a call, as the destructor does.
void CDynamicMeshBase::Initialize()
{
    m_Flags = 0;
    for (SChannel* c : {&m_Main, &m_Pair})
        *c = SChannel();
    m_LayerCount = 0;
    for (SAnimLayer& l : m_Layers)
        l = SAnimLayer();
    m_PendingStartTime = m_PairPendingStartTime = 0.0f;
    // Blend state 0 means there is no pose to fade from, so requests start without a blend; 2 is a
    // running cross-fade, and 1 is a mesh that can fade but is not doing so.
    m_WaitForEnd = m_LastTimeResult = m_LoopCount = m_BlendState = 0;
    m_BlendClock = m_BlendTime = m_BlendProgress = 0.0f;
    m_StepWeight                                 = 1.0f;
    m_PairDelta                                  = 0.0f;
    m_pBlendCurve                                = BlendEvalLinear;
    m_AbsoluteRootTranslation = m_PreviousRootTranslation = m_RelativeRootTranslation = kZero;
    m_AbsoluteRootRotation = m_PreviousRootRotation = m_AccumulatedRotation = m_RelativeRootRotation = kIdentity;
    m_pBlendStreams = m_pLayerBlendStreams = nullptr;
    m_pEvaluatedMatrices                   = nullptr;
    m_RenderRootTranslation                = kZero;
    m_RootMatrix.Identity();
    for (f32& e : m_SpeedScaleEnds)
        e = 1.0f;
    m_pMorphTable       = nullptr;
    m_pMorphStreamData  = nullptr;
    m_ActiveMorphLayers = 0;
    m_pMorphLayers      = nullptr;
    m_MainTimeBefore = m_MainTimeAfter = m_PairTimeBefore = m_PairTimeAfter = 0.0f;
    m_HotPointCount                                                         = 0;
    m_pHotPoints                                                            = nullptr;
    m_pHotPointMatrices                                                     = nullptr;
    m_pBoneOverrides                                                        = nullptr;
    m_SkeletonOverride                                                      = Anim::CSkeletonOverride();
}

int CDynamicMeshBase::BoneCount() const
{
    const Anim::CSkeleton* s = GetSkeletonPtr();
    return s ? s->GetNumBones() : 0;
}

Anim::CSkeleton* CDynamicMeshBase::GetSkeletonPtr() const
{
    return m_pSkinResource ? &m_pSkinResource->m_Skeleton : nullptr;
}

void CDynamicMeshBase::InitBlendStream(int layers)
{
    delete[] m_pBlendStreams;
    // At least one: the root motion runs through entry 0 even without bones.
    const int bones      = BoneCount() > 0 ? BoneCount() : 1;
    // One allocation serves both uses: 30 bones with layers make 60 entries, the layer half
    // starting at entry 30. The old pose is lost, since the array is made anew.
    m_pBlendStreams      = new Anim::CEvaluatedStream[(size_t)bones * (layers ? 2 : 1)];
    m_pLayerBlendStreams = layers ? m_pBlendStreams + bones : nullptr;
}

int CDynamicMeshBase::InitEvaluatedMatrices()
{
    delete[] m_pEvaluatedMatrices;
    m_pEvaluatedMatrices = nullptr;
    const int bones      = BoneCount();
    if (bones > 0)
    {
        m_pEvaluatedMatrices = new matrix4[(size_t)bones];
        for (int i = 0; i < bones; ++i)
            m_pEvaluatedMatrices[i].Identity();
    }
    return m_pEvaluatedMatrices != nullptr;
}

// Blend curves.

float CDynamicMeshBase::BlendEvalLinear(float t) { return t; }
// The curves run from 0 to 1 as t does. At t = 0.5 this one has reached 0.29, the decelerating one
// 0.71 and the slow-in-out one 0.5.
float CDynamicMeshBase::BlendEvalAccel(float t) { return 1.0f - x_cos(t * 1.5707964f); }
float CDynamicMeshBase::BlendEvalDecel(float t) { return x_sin(t * 1.5707964f); }
float CDynamicMeshBase::BlendEvalSlowInOut(float t) { return (1.0f + x_cos(3.1415927f * (1.0f - t))) * 0.5f; }

CDynamicMeshBase::BlendCurve CDynamicMeshBase::GetBlendEval(CMesh::eBlendType type) const
{
    switch ((int)type)
    {
    case 2:
        return BlendEvalAccel;
    case 3:
        return BlendEvalDecel;
    case 4:
        return BlendEvalSlowInOut;
    default:
        return BlendEvalLinear;
    }
}

// Requests.

float CDynamicMeshBase::StartTimeFor(const CAnimData& request) const
{
    // Backward modes start one frame before the end: 2 seconds at 30 frames per second give 2 -
    // 1/30 = 1.967. A missing stream, a forward mode or a frame rate of 0 gives 0.
    const Anim::CSkeletonStream* s = StreamOf(request.m_Animation);
    if (s && StartsAtEnd((int)request.m_PlayMode) && s->m_frameRate > 0)
        return s->m_duration - 1.0f / (float)s->m_frameRate;
    return 0.0f;
}

void CDynamicMeshBase::SetAnimation(const CAnimData& data)
{
    // An index outside the mesh's animations is refused before anything is read.
    if (AnimationCount() < 1 || !HandleOf(data.m_Animation))
        return;
    // Replaces the whole queue. What plays now goes on until SetupNextAnim takes the request,
    // which Update allows once m_WaitForEnd is clear; dropping the pair's request here likewise
    // leaves a playing pair alone until then.
    m_Main.m_Queue[0]  = data;
    m_Main.m_ReadIndex = 0;
    m_Main.m_Count     = 1;
    m_PendingStartTime = StartTimeFor(data);
    m_Pair.m_Count     = 0;
    m_Pair.m_ReadIndex = -1;
    // With no pose to fade from, the request is taken at once: SetInitialAnim puts the root at key
    // 0 and sets the animation up, without waiting for Update.
    if (m_BlendState == 0)
    {
        m_Main.m_Queue[0].m_BlendType = CMesh::BLEND_NONE;
        m_Pair.m_Queue[0].m_BlendType = CMesh::BLEND_NONE;
        SetInitialAnim();
        ClearAnimationBlending();
    }
}

void CDynamicMeshBase::SetAnimation(const std::vector<CAnimData>& list)
{
    if (AnimationCount() < 1 || list.empty())
        return;
    for (const CAnimData& d : list)
        if (!HandleOf(d.m_Animation))
            return;
    size_t n = list.size();
    if (n > QUEUE_SIZE)
    {
        GameServices::LogWarning("CDynamicMeshBase::SetAnimation - %d animations queued, the last %d dropped\n", (int)n,
                                 (int)(n - QUEUE_SIZE));
        n = QUEUE_SIZE;
    }
    for (size_t i = 0; i < n; ++i)
    {
        CAnimData d = list[i];
        if (i + 1 < n)
        {
            // The wait flag keeps Update from taking the next entry before this one reports a
            // result, and the once variant keeps it from looping. Three entries in mode 0 are
            // stored as 1, 1 and 0, so only the last repeats.
            d.m_Flags |= ANIM_WAIT_FOR_END;
            d.m_PlayMode = (Anim::ePlayMode)OnceVariant((int)d.m_PlayMode);
        }
        m_Main.m_Queue[i] = d;
    }
    m_Main.m_ReadIndex = 0;
    m_Main.m_Count     = (s32)n;
    m_PendingStartTime = 0.0f;
    m_Pair.m_Count     = 0;
    m_Pair.m_ReadIndex = -1;
    if (m_BlendState == 0)
    {
        m_Main.m_Queue[0].m_BlendType = CMesh::BLEND_NONE;
        m_Pair.m_Queue[0].m_BlendType = CMesh::BLEND_NONE;
    }
}

void CDynamicMeshBase::SetAnimationPair(const CAnimData& a, const CAnimData& b)
{
    if (AnimationCount() < 1 || !HandleOf(a.m_Animation) || !HandleOf(b.m_Animation))
        return;
    m_Main.m_Queue[0]      = a;
    m_Main.m_ReadIndex     = 0;
    m_Main.m_Count         = 1;
    m_Pair.m_Queue[0]      = b;
    m_Pair.m_ReadIndex     = 0;
    m_Pair.m_Count         = 1;
    m_PendingStartTime     = 0.0f;
    m_PairPendingStartTime = 0.0f;
    if (m_BlendState == 0)
    {
        m_Main.m_Queue[0].m_BlendType = CMesh::BLEND_NONE;
        m_Pair.m_Queue[0].m_BlendType = CMesh::BLEND_NONE;
        ClearAnimationBlending();
    }
}

void CDynamicMeshBase::SetAnimationPairDelta(float delta)
{
    // Only crossing 0.5 changes the reported animation: 0.4 to 0.6 does, 0.6 to 0.9 just stores
    // the value. Update reads m_PairDelta each frame for the weights and speeds.
    if (PairPlaying() && delta != m_PairDelta && (delta >= 0.5f) != (m_PairDelta >= 0.5f))
    {
        // The current animation's name follows the dominant one.
        if (const CAnimData* pending = PendingRequest())
            CMesh::SetAnimation(*pending);
        else
        {
            CAnimData d;
            d.m_Animation = delta >= 0.5f ? m_Pair.m_Stream.m_animIndex : m_Main.m_Stream.m_animIndex;
            CMesh::SetAnimation(d);
        }
    }
    m_PairDelta = delta;
}

const CAnimData* CDynamicMeshBase::PendingRequest() const
{
    // A read index of -1 means that the queue has been used up. The pointer leads into the queue
    // itself, so a new request overwrites what it shows.
    if (m_Main.m_ReadIndex < 0 || m_Main.m_ReadIndex >= QUEUE_SIZE)
        return nullptr;
    return &m_Main.m_Queue[m_Main.m_ReadIndex];
}

const CDynamicMeshBase::SChannel& CDynamicMeshBase::QueryChannel() const
{
    return PairPlaying() && m_PairDelta >= 0.5f ? m_Pair : m_Main;
}

int CDynamicMeshBase::GetCurrentAnimation() const
{
    const CAnimData* p = PendingRequest();
    return p ? p->m_Animation : QueryChannel().m_Stream.m_animIndex;
}

float CDynamicMeshBase::GetCurrentAnimationDuration() const { return GetAnimationDuration(GetCurrentAnimation()); }

int CDynamicMeshBase::GetCurrentAnimationPlayMode() const
{
    const CAnimData* p = PendingRequest();
    return p ? (int)p->m_PlayMode : QueryChannel().m_Stream.m_playMode;
}

float CDynamicMeshBase::GetCurrentAnimationTime() const
{
    if (AnimationCount() < 1)
        return 0.0f;
    if (PendingRequest())
        return m_PendingStartTime;
    return QueryChannel().m_Stream.m_time;
}

void CDynamicMeshBase::SetCurrentAnimationTime(float time)
{
    // A remainder instead of repeated subtraction; no duration gives 0.
    const float duration = GetAnimationDuration(m_Main.m_Stream.m_animIndex);
    if (duration <= 0.0f)
        time = 0.0f;
    else if (time >= duration)
    {
        // 5 seconds into a 2 second animation becomes 1. An infinite time makes fmod return NaN,
        // which the negated test turns into 0.
        time = std::fmod(time, duration);
        if (!(time < duration))
            time = 0.0f;
    }
    if (PendingRequest())
        m_PendingStartTime = time;
    else
        m_Main.m_Stream.m_time = time;
}

bool CDynamicMeshBase::GetAnimReachedEnd() const
{
    if (PendingRequest())
        return false;
    // Result 4 counts as the end only in mode 3, which runs backward once.
    return m_LastTimeResult == 3 || (m_LastTimeResult == 4 && m_Main.m_Stream.m_playMode == 3);
}

bool CDynamicMeshBase::GetAnimLooped() const { return m_LastTimeResult == 1 || m_LastTimeResult == 2; }

int CDynamicMeshBase::GetAnimLoopCount() const { return m_LoopCount; }

void CDynamicMeshBase::GetAbsoluteRootTranslate(vector3& t) const { t = m_AbsoluteRootTranslation; }
void CDynamicMeshBase::GetRelativeRootTranslate(vector3& t) const { t = m_RelativeRootTranslation; }
void CDynamicMeshBase::GetAbsoluteRootRotate(quaternion& q) const { q = m_AbsoluteRootRotation; }
void CDynamicMeshBase::GetRelativeRootRotate(quaternion& q) const { q = m_RelativeRootRotation; }

void CDynamicMeshBase::ClearAnimationBlending()
{
    // State 0 stays 0: clearing a blend does not make a pose to fade from.
    if (m_BlendState == 2 || m_BlendState == 1)
        m_BlendState = 1;
    m_BlendClock    = 0.0f;
    m_BlendTime     = 0.0f;
    m_BlendProgress = 0.0f;
    m_StepWeight    = 1.0f;
}

void CDynamicMeshBase::UpdateDirFromMode()
{
    const int mode              = m_Main.m_Stream.m_playMode;
    m_Main.m_Stream.m_direction = StartsAtEnd(mode) ? -1 : 1;
}

void CDynamicMeshBase::SetInitialAnim()
{
    const CAnimData* r = PendingRequest();
    if (!r)
        return;
    quaternion q = kIdentity;
    vector3    t = kZero;
    if (const Anim::CSkeletonStream* s = StreamOf(r->m_Animation))
    {
        // Key 0 serves as the pose before the first Update: the root entry, the absolute root and
        // the previous root all take it. Without a stream the root is at the origin, unrotated.
        s->GetRotateKey(0, 0, q);
        t = TranslateKey(s, 0);
    }
    if (!m_pBlendStreams)
        InitBlendStream(0);
    m_pBlendStreams[0].m_rotation    = q;
    m_pBlendStreams[0].m_translation = vector4(t.x, t.y, t.z, 0.0f);
    m_AbsoluteRootTranslation        = t;
    m_AbsoluteRootRotation           = q;
    // The first frame's motion is measured from key 0, not from the origin.
    m_PreviousRootTranslation = t;
    m_PreviousRootRotation    = q;
    m_RelativeRootTranslation = kZero;
    m_RelativeRootRotation    = kIdentity;
    ClearAnimationBlending();
    // This takes the request off the queue, so PendingRequest no longer returns it.
    SetupNextAnim(0.0f);
}

void CDynamicMeshBase::SetupNextAnim(float)
{
    const CAnimData* pending = PendingRequest();
    if (!pending)
        return;
    const CAnimData r            = *pending;
    // Taken before the record is overwritten, for the relative start time further down.
    const int       previous     = m_Main.m_Stream.m_animIndex;
    const float     previousTime = m_Main.m_Stream.m_time;

    Anim::CStreamData& main = m_Main.m_Stream;
    main.m_animIndex        = r.m_Animation;
    main.m_time             = m_PendingStartTime;
    m_PendingStartTime      = 0.0f;
    main.m_playMode         = (int)r.m_PlayMode;
    main.m_speed            = r.m_Speed;
    m_Main.m_RootFlags      = r.m_RootFlags;
    m_BlendTime             = r.m_BlendTime;
    m_BlendClock            = 0.0f;
    m_BlendProgress         = 0.0f;
    m_pBlendCurve           = GetBlendEval(r.m_BlendType);
    m_LoopCount             = 0;
    main.m_weight           = 0.0f;
    // The old pair ends here. The flag comes back below only when a pair request is waiting beside
    // this one.
    m_Flags &= ~(u32)FLAG_PAIR;
    m_Pair.m_Stream.m_animIndex = -1;
    m_WaitForEnd                = (r.m_Flags & ANIM_WAIT_FOR_END) ? 1 : 0;

    const float duration     = GetAnimationDuration(r.m_Animation);
    float       pairDuration = 0.0f;
    if (m_Pair.m_ReadIndex >= 0 && m_Pair.m_ReadIndex < QUEUE_SIZE)
    {
        const CAnimData&   p    = m_Pair.m_Queue[m_Pair.m_ReadIndex];
        Anim::CStreamData& pair = m_Pair.m_Stream;
        pair.m_animIndex        = p.m_Animation;
        pair.m_time             = m_PairPendingStartTime;
        m_PairPendingStartTime  = 0.0f;
        pair.m_playMode         = (int)p.m_PlayMode;
        pair.m_speed            = p.m_Speed;
        pair.m_direction        = StartsAtEnd(pair.m_playMode) ? -1 : 1;
        m_Pair.m_RootFlags      = p.m_RootFlags;
        // For a pair, the second request's blend time and curve replace the first one's, but the
        // test for starting a fade below still reads the first.
        m_BlendTime             = p.m_BlendTime;
        m_pBlendCurve           = GetBlendEval(p.m_BlendType);
        pair.m_weight           = 1.0f - main.m_weight;
        pairDuration            = GetAnimationDuration(p.m_Animation);
        // A zero duration leaves the speeds as they are.
        const bool both     = duration > 0.0f && pairDuration > 0.0f;
        // The ends give both animations the same cycle length when their own speeds match. For a
        // main of 2 seconds and a pair of 1 they are 1, 2, 0.5 and 1: at one end the pair runs at
        // half speed to last 2 seconds, at the other the main runs at double speed to last 1.
        m_SpeedScaleEnds[0] = 1.0f;
        m_SpeedScaleEnds[1] = both ? duration / pairDuration : 1.0f;
        m_SpeedScaleEnds[2] = both ? pairDuration / duration : 1.0f;
        m_SpeedScaleEnds[3] = 1.0f;
        m_Flags |= FLAG_PAIR;
    }

    if (r.m_Flags & ANIM_RELATIVE_TIME)
    {
        // No previous animation or no duration: start at 0.
        const float previousDuration = GetAnimationDuration(previous);
        const float fraction         = previousDuration > 0.0f ? previousTime / previousDuration : 0.0f;
        // Keeps the place in the cycle: 0.5 seconds into a 2 second animation is a quarter, so a 4
        // second one starts at 1.
        main.m_time                  = fraction * duration;
        if (PairPlaying())
            m_Pair.m_Stream.m_time = fraction * pairDuration;
        m_Flags |= FLAG_RELATIVE_TIME;
    }

    // Past the last entry the index becomes -1, which PendingRequest reads as nothing waiting. A
    // pair request serves one setup only.
    if (++m_Main.m_ReadIndex >= m_Main.m_Count)
        m_Main.m_ReadIndex = -1;
    m_Pair.m_ReadIndex = -1;

    // A fade needs a blend type, a pose to start from and a time that is not 0; otherwise the new
    // animation cuts in, and the blend time set above is cleared.
    if (r.m_BlendType != CMesh::BLEND_NONE && m_BlendState != 0 && r.m_BlendTime != 0.0f)
        m_BlendState = 2;
    else
        ClearAnimationBlending();
    UpdateDirFromMode();
    CMesh::SetAnimation(r);
}

// The frame.

void CDynamicMeshBase::Update(float dt, float* previousTime, float* currentTime)
{
    if (AnimationCount() < 1 || (m_Main.m_Stream.m_animIndex == -1 && !GetHaveSetNewAnim()))
    {
        if (previousTime)
            *previousTime = 0.0f;
        if (currentTime)
            *currentTime = 0.0f;
        return;
    }
    if (!m_pBlendStreams)
        InitBlendStream(0);
    // Read before SetupNextAnim replaces the flags, because the root code below needs to know
    // which axes the outgoing animation moved or held. With nothing played yet there are none.
    const u32 oldFlags = m_Main.m_Stream.m_animIndex != -1 ? m_Main.m_RootFlags : 0;

    bool newAnim = false;
    if (!m_WaitForEnd && GetHaveSetNewAnim())
    {
        const int state = m_BlendState;
        SetupNextAnim(0.0f);
        if (state == 0)
        {
            m_StepWeight    = 1.0f;
            m_BlendProgress = 0.0f;
        }
        newAnim = true;
    }

    if (PairPlaying())
    {
        m_Main.m_Stream.m_weight     = m_PairDelta;
        m_Pair.m_Stream.m_weight     = 1.0f - m_PairDelta;
        const float k                = m_pBlendCurve(m_PairDelta);
        // The scales are linear in k and keep the two cycles equal in length all the way. With
        // durations of 2 and 1 seconds, k = 0.5 gives 1.5 and 0.75, and 2 / 1.5 = 1 / 0.75 = 1.33
        // seconds.
        m_Main.m_Stream.m_speedScale = m_SpeedScaleEnds[0] + k * (m_SpeedScaleEnds[1] - m_SpeedScaleEnds[0]);
        m_Pair.m_Stream.m_speedScale = m_SpeedScaleEnds[2] + k * (m_SpeedScaleEnds[3] - m_SpeedScaleEnds[2]);
    }
    else
    {
        m_Main.m_Stream.m_speedScale = 1.0f;
        m_Pair.m_Stream.m_speedScale = 1.0f;
    }

    const Anim::CSkeletonStream* stream     = MainStream();
    const Anim::CSkeletonStream* pairStream = PairPlaying() ? PairStream() : nullptr;
    // Kept because UpdateTime moves the record: the times before and after show whether time went
    // down, and both are handed to the caller.
    m_MainTimeBefore                        = m_Main.m_Stream.m_time;
    m_LastTimeResult                        = stream ? stream->UpdateTime(m_Main.m_Stream, dt) : 0;
    m_MainTimeAfter                         = m_Main.m_Stream.m_time;
    if (m_LastTimeResult == 1 || m_LastTimeResult == 2)
        ++m_LoopCount;
    if (pairStream)
    {
        m_PairTimeBefore = m_Pair.m_Stream.m_time;
        // The pair's own result is dropped, so ends, loops and the loop count follow the main
        // animation alone.
        pairStream->UpdateTime(m_Pair.m_Stream, dt);
        m_PairTimeAfter = m_Pair.m_Stream.m_time;
    }

    if (m_LayerCount != 0)
        for (SAnimLayer& l : m_Layers)
            if (l.m_Id & 1)
                AnimLayer_Update(l, dt);

    // The cross-fade's step weight.
    if (m_BlendState != 2)
    {
        m_BlendProgress = 0.0f;
        m_StepWeight    = 1.0f;
    }
    else
    {
        m_BlendClock += dt;
        // Clearing also sets m_BlendTime to 0, so the last branch below is taken in this frame,
        // and the next Update runs in state 1 at full weight.
        if (!(m_BlendClock < m_BlendTime) || !(m_BlendProgress < 1.0f))
            ClearAnimationBlending();
        if (m_BlendTime > 0.0f)
        {
            float k = m_pBlendCurve(m_BlendClock / m_BlendTime);
            if (k < m_BlendProgress)
                k = m_BlendProgress;
            if (k > 1.0f)
                k = 1.0f;
            // The pose is blended onto its own last result, so each step takes a share of what
            // remains. From progress 0.5 to 0.75 the weight is 0.25 / 0.5 = 0.5: half of the old
            // pose's remaining 0.5 goes, leaving 0.25. The divisor is not 0, because progress that
            // has reached 1 ends the fade above.
            m_StepWeight    = (k - m_BlendProgress) / (1.0f - m_BlendProgress);
            m_BlendProgress = k;
        }
        else
        {
            // The frame the clock runs out: the blended pose holds.
            m_StepWeight    = 0.0f;
            m_BlendProgress = 0.0f;
        }
    }

    Anim::CEvaluatedStream& root = m_pBlendStreams[0];
    if (newAnim && stream)
    {
        vector3    t;
        quaternion q;
        // Must follow UpdateTime, since SetupNextAnim sets the new time but not the keys.
        // Measuring the turn from this pose keeps the gap between the two animations out of the
        // relative rotation.
        RootAtKeys(*stream, m_Main.m_Stream, t, q);
        m_PreviousRootTranslation = t;
        m_PreviousRootRotation    = q;
        m_AccumulatedRotation     = kIdentity;
        // On axes that the old animation turned into motion, the blend starts from the new pose,
        // as the travel left in the root entry has already been given out.
        if (oldFlags & ROOT_TRANS_X)
            root.m_translation.x = t.x;
        if (oldFlags & ROOT_TRANS_Y)
            root.m_translation.y = t.y;
        if (oldFlags & ROOT_TRANS_Z)
            root.m_translation.z = t.z;
        // For rotation the root entry already holds the pose without the motion, as
        // TransferRotation left it, so these components come from there.
        if (oldFlags & ROOT_ROTATE_X)
            m_AbsoluteRootRotation.x = root.m_rotation.x;
        if (oldFlags & ROOT_ROTATE_Y)
            m_AbsoluteRootRotation.y = root.m_rotation.y;
        if (oldFlags & ROOT_ROTATE_Z)
            m_AbsoluteRootRotation.z = root.m_rotation.z;
    }

    const u32 flags                 = m_Main.m_RootFlags;
    // TransferRotation may have taken motion out of this entry last frame; the full rotation goes
    // back in before the evaluation works on it.
    root.m_rotation                 = m_AbsoluteRootRotation;
    const Anim::CSkeleton* skeleton = GetSkeletonPtr();
    if (skeleton && stream)
    {
        const Anim::CSkeletonStream* streams[2] = {stream, pairStream};
        const Anim::CStreamData*     datas[2]   = {&m_Main.m_Stream, &m_Pair.m_Stream};
        // Each of the six conditions is true only for an axis that the current animation leaves in
        // the pose and that the outgoing one did not hold or, for rotation, turn into motion.
        skeleton->EvaluateRootStream(root, pairStream ? 2 : 1, streams, datas, m_StepWeight,
                                     !(flags & ROOT_TRANS_X) && !(oldFlags & ROOT_HOLD_X),
                                     !(flags & ROOT_TRANS_Y) && !(oldFlags & ROOT_HOLD_Y),
                                     !(flags & ROOT_TRANS_Z) && !(oldFlags & ROOT_HOLD_Z),
                                     !(flags & ROOT_ROTATE_X) && !(oldFlags & ROOT_ROTATE_X),
                                     !(flags & ROOT_ROTATE_Y) && !(oldFlags & ROOT_ROTATE_Y),
                                     !(flags & ROOT_ROTATE_Z) && !(oldFlags & ROOT_ROTATE_Z));
    }
    m_AbsoluteRootTranslation.Set(root.m_translation.x, root.m_translation.y, root.m_translation.z);
    m_AbsoluteRootRotation = root.m_rotation;

    // Held axes are zeroed in the absolute translation only, not in the root entry that carries
    // over to the next frame, and before the transfer so that it sees them as 0.
    if (flags & ROOT_HOLD_X)
        m_AbsoluteRootTranslation.x = 0.0f;
    if (flags & ROOT_HOLD_Y)
        m_AbsoluteRootTranslation.y = 0.0f;
    if (flags & ROOT_HOLD_Z)
        m_AbsoluteRootTranslation.z = 0.0f;

    if (flags & (ROOT_ROTATE_X | ROOT_ROTATE_Y | ROOT_ROTATE_Z))
        TransferRotation(root.m_rotation, m_RelativeRootRotation, m_PreviousRootRotation, m_AbsoluteRootRotation,
                         m_AccumulatedRotation, flags & ROOT_ROTATE_X, flags & ROOT_ROTATE_Y, flags & ROOT_ROTATE_Z);
    else
        m_RelativeRootRotation = kIdentity;

    if (flags & (ROOT_TRANS_X | ROOT_TRANS_Y | ROOT_TRANS_Z))
    {
        TransferTranslation(m_RenderRootTranslation, m_RelativeRootTranslation, m_AbsoluteRootTranslation,
                            m_PreviousRootTranslation, newAnim, m_MainTimeAfter < m_MainTimeBefore, stream, pairStream,
                            flags & ROOT_TRANS_X, flags & ROOT_TRANS_Y, flags & ROOT_TRANS_Z);
        // A transferred axis comes back as 0, which would draw the root at the origin along it.
        // Adding key 0 restores the animation's own offset: with key 0 at a height of 0.9 the root
        // is drawn at 0.9, while the travel goes out as the relative translation.
        const vector3 key0 = TranslateKey(stream, 0);
        if (flags & ROOT_TRANS_X)
            m_RenderRootTranslation.x += key0.x;
        if (flags & ROOT_TRANS_Y)
            m_RenderRootTranslation.y += key0.y;
        if (flags & ROOT_TRANS_Z)
            m_RenderRootTranslation.z += key0.z;
    }
    else
    {
        m_RelativeRootTranslation = kZero;
        m_RenderRootTranslation   = m_AbsoluteRootTranslation;
    }

    m_PreviousRootTranslation = m_AbsoluteRootTranslation;
    // Any result other than 0 ends the wait, so the next Update can take the next queued request.
    if (m_LastTimeResult != 0)
        m_WaitForEnd = 0;
    UpdateMorphs(dt);

    const bool pairTimes = PairPlaying() && m_PairDelta >= 0.5f;
    if (previousTime)
        *previousTime = pairTimes ? m_PairTimeBefore : m_MainTimeBefore;
    if (currentTime)
        *currentTime = pairTimes ? m_PairTimeAfter : m_MainTimeAfter;
}

// Splits the root's rotation into a turn about the chosen axes, handed out as motion, and a rest
// that stays in the pose. The accumulated turn carries over between frames; so does previous,
// which is moved on to current only when some but not all of the axes are chosen.
void CDynamicMeshBase::TransferRotation(quaternion& outRoot, quaternion& outRelative, quaternion& previous,
                                        const quaternion& current, quaternion& accumulated, int x, int y, int z) const
{
    if (!x && !y && !z)
    {
        outRoot     = current;
        outRelative = kIdentity;
        return;
    }
    if (x && y && z)
    {
        // The previous rotation stays the one taken at the animation's start.
        outRelative = previous.GetConjugate() * current;
        outRoot     = kIdentity;
        accumulated = Normalised(outRelative * accumulated);
        return;
    }
    // Dropping the unchosen components and renormalising leaves a turn about the chosen axes
    // alone: for y only, (x, y, z, w) becomes (0, y, 0, w) before it is scaled to unit length.
    quaternion p = previous, c = current;
    if (!x)
        p.x = c.x = 0.0f;
    if (!y)
        p.y = c.y = 0.0f;
    if (!z)
        p.z = c.z = 0.0f;
    p.Normalize();
    c.Normalize();
    previous    = current;
    // Negating w instead of x, y and z gives the conjugate with all signs flipped, which is the
    // same rotation.
    outRelative = Normalised(quaternion(p.x, p.y, p.z, -p.w) * c);
    accumulated = Normalised(outRelative * accumulated);
    // Taking the accumulated turn off the full rotation leaves the part that stays in the pose.
    outRoot     = Normalised(accumulated.GetConjugate() * current);
}

void CDynamicMeshBase::TransferTranslation(vector3& outRoot, vector3& outDelta, const vector3& current,
                                           const vector3& previous, int newAnim, int wentDown,
                                           const Anim::CSkeletonStream* stream, const Anim::CSkeletonStream* pairStream,
                                           int x, int y, int z) const
{
    // outDelta comes in holding last frame's motion, which is why it is read before anything is
    // computed.
    vector3 delta = outDelta;
    if (!newAnim)
    {
        if (m_LastTimeResult == 1)
        {
            // On a wrap the motion runs on to the last key and then on from key 0. With x going
            // from 0 to 10, a previous 9 and a current 1 give (10 - 9) + (1 - 0) = 2, not -8.
            delta = (LastKey(stream) - previous) + (current - TranslateKey(stream, 0));
            if (pairStream)
            {
                const vector3 d1 = (LastKey(pairStream) - previous) + (current - TranslateKey(pairStream, 0));
                delta            = Lerp(delta, d1, m_PairDelta);
            }
        }
        else if (m_LastTimeResult != 2)
            delta = current - previous;
        // Result 2 keeps last frame's delta.
    }
    else if (m_Flags & FLAG_RELATIVE_TIME)
    {
        // A relative start can fall in mid-animation, so motion is measured from the pose at that
        // start time; measured from key 0 it would include travel that was never played.
        vector3 last  = LastKey(stream);
        vector3 start = TransAt(stream, m_MainTimeBefore);
        vector3 key0  = TranslateKey(stream, 0);
        if (pairStream)
        {
            last  = Lerp(last, LastKey(pairStream), m_PairDelta);
            start = Lerp(start, TransAt(pairStream, m_PairTimeBefore), m_PairDelta);
            key0  = Lerp(key0, TranslateKey(pairStream, 0), m_PairDelta);
        }
        delta = wentDown ? (last - start) + (current - key0) : current - start;
    }
    else
        delta = current - TranslateKey(stream, 0);

    const int axes[3] = {x, y, z};
    for (int a = 0; a < 3; ++a)
    {
        // A chosen axis goes out as motion and is 0 in the root; the others stay in the root with
        // no motion, so no travel is counted twice.
        float& r = a == 0 ? outRoot.x : a == 1 ? outRoot.y : outRoot.z;
        float& d = a == 0 ? delta.x : a == 1 ? delta.y : delta.z;
        if (axes[a])
            r = 0.0f;
        else
        {
            d = 0.0f;
            r = a == 0 ? current.x : a == 1 ? current.y : current.z;
        }
    }
    outDelta = delta;
}
