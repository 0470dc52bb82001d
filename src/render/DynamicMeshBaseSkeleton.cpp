// The skinned mesh's bone matrices, hot points, bone and skeleton overrides
// and its frustum test (members of CDynamicMeshBase).
#include "animation/Skeleton.h"
#include "animation/SkeletonStream.h"
#include "data/GameServices.h"
#include "engine/PS2_Engine.h"
#include "engine/gfx/view.h"
#include "render/DynamicMeshBase.h"
#include "render/HotPointResource.h"

#include <vector>

namespace
{
// T(v)·M: M moved by v in its own frame.
void TranslateInFrame(matrix4& m, const vector3& v)
{
    // The offset is measured along M's own axes: if row 0 is (0, 1, 0), a v of (2, 0, 0) moves M
    // by (0, 2, 0).
    m.Translate(m.GetRow(0) * v.x + m.GetRow(1) * v.y + m.GetRow(2) * v.z);
}
} // namespace

void CDynamicMeshBase::EvaluateSkeleton(matrix4* out, const matrix4&)
{
    // A null out means the mesh's own matrices; the second matrix is not used.
    if (!out)
        out = m_pEvaluatedMatrices;
    const Anim::CSkeleton* skeleton = GetSkeletonPtr();
    if (!out || !skeleton || skeleton->GetNumBones() < 1)
        return;
    // The root is rebuilt on each call, so with FLAG_NO_ROOT_TRANS it is the identity and nothing
    // stays from the frame before.
    m_RootMatrix.Identity();
    if (!(m_Flags & FLAG_NO_ROOT_TRANS))
        m_RootMatrix.SetTranslation(m_RenderRootTranslation);

    const Anim::CSkeletonStream* stream = MainStream();
    // Without a playable animation the zero pose is written, so out still holds valid matrices for
    // the hot points below.
    if (m_Main.m_Stream.m_animIndex == -1 || !stream || !m_pBlendStreams)
    {
        GameServices::ReportSeriousError("Animation missing: %s",
                                         m_Source.empty() ? "a mesh of no file" : m_Source.c_str());
        skeleton->EvaluateZeroPose(out, m_RootMatrix);
    }
    else
    {
        const Anim::CSkeletonStream* pairStream = PairPlaying() ? PairStream() : nullptr;
        const Anim::CSkeletonStream* streams[2] = {stream, pairStream};
        const Anim::CStreamData*     datas[2]   = {&m_Main.m_Stream, &m_Pair.m_Stream};
        // The layer records keep pointers into the two arrays below, so these must live until
        // Evaluate returns and can't move into the loop.
        Anim::SLayerData             layers[MAX_LAYERS];
        const Anim::CSkeletonStream* layerStreams[MAX_LAYERS];
        const Anim::CStreamData*     layerDatas[MAX_LAYERS];
        int                          layerCount = 0;
        for (const SAnimLayer& l : m_Layers)
        {
            const Anim::CSkeletonStream* s = AnimLayer_ShouldBeApplied(l) ? StreamOf(l.m_Stream.m_animIndex) : nullptr;
            if (!s || !m_pLayerBlendStreams)
                continue;
            // Indexed by layerCount and not by slot: if only slots 0 and 3 apply, they fill places
            // 0 and 1 with no gap.
            layerStreams[layerCount] = s;
            layerDatas[layerCount]   = &l.m_Stream;
            Anim::SLayerData& d      = layers[layerCount];
            // All layers are given the same pose buffer; the mesh has one for them, not one each.
            d.m_pose                 = m_pLayerBlendStreams;
            d.m_firstBone            = l.m_FirstBone;
            d.m_boneCount            = l.m_BoneCount;
            d.m_streamCount          = 1;
            d.m_streams              = &layerStreams[layerCount];
            d.m_streamData           = &layerDatas[layerCount];
            d.m_blend                = 1.0f;
            d.m_weight               = l.m_Stream.m_weight;
            d.m_modelSpace           = (l.m_Flags >> 1) & 1;
            ++layerCount;
        }
        // The pair's stream counts only while it plays; otherwise one stream is passed and the
        // second place in both arrays is left unread.
        skeleton->Evaluate(out, m_RootMatrix, m_pBlendStreams, pairStream ? 2 : 1, streams, datas, m_StepWeight,
                           layerCount, layers, m_pBoneOverrides, &m_SkeletonOverride);
        // Moves on only after a real evaluation; the zero pose leaves the state at 0.
        if (m_BlendState == 0)
            m_BlendState = 1;
    }
    EvaluateHotPoints(m_RootMatrix, out);
}

// Copies the plain bone matrix for each hot point. The record's position and orientation are added
// later, in GetHotPoint and GetCollisionHotPoint. A bone of -1 or out of range keeps the matrix it
// had.
void CDynamicMeshBase::EvaluateHotPoints(const matrix4&, const matrix4* bones)
{
    if (!m_pHotPoints || !m_pHotPointMatrices || !bones)
        return;
    const int count = BoneCount();
    for (int i = 0; i < m_HotPointCount; ++i)
    {
        const int bone = m_pHotPoints[i].m_Bone;
        if (bone >= 0 && bone < count)
            m_pHotPointMatrices[i] = bones[bone];
    }
}

// A count of 0 keeps the present hot points, while a negative count or null records removes them.
// The records are not copied, so they must outlive their use here.
void CDynamicMeshBase::SetHotPoints(const CHotPointResource* records, int count, int)
{
    if (count == 0)
        return;
    delete[] m_pHotPointMatrices;
    m_pHotPointMatrices = nullptr;
    m_HotPointCount     = 0;
    m_pHotPoints        = records;
    if (count < 0 || !records)
        return;
    m_HotPointCount     = count;
    m_pHotPointMatrices = new matrix4[(size_t)count];
    // Hot points without a bone are never written by EvaluateHotPoints, so this identity is what
    // they return.
    for (int i = 0; i < count; ++i)
        m_pHotPointMatrices[i].Identity();
}

// Builds the matrix from the last evaluated bone, so EvaluateSkeleton must have run for the
// current pose. On a refusal out is left as the caller set it.
void CDynamicMeshBase::GetHotPoint(int index, matrix4& out) const
{
    if (index < 0 || index >= m_HotPointCount || !m_pHotPoints)
        return;
    const CHotPointResource& h    = m_pHotPoints[index];
    const matrix4&           H    = m_pHotPointMatrices[index];
    const Anim::CSkeleton*   s    = GetSkeletonPtr();
    const int                bone = h.m_Bone;
    if (bone == -1)
    {
        out = H;
        return;
    }
    // A bone from the actor type file that the skeleton lacks is refused.
    if (!s || bone < 0 || bone >= s->GetNumBones())
        return;
    out = H;
    TranslateInFrame(out, s->TransformByBindMatrix(bone, h.m_Position));
    // The offset through the bind matrix already carries the bone's bind
    // place: only the bind's turn goes in front, or the place counts twice.
    matrix4 B;
    s->GetBindMatrix(bone, B);
    B.SetTranslation(vector3(0.0f, 0.0f, 0.0f));
    // The left factor acts first: the record's own turn, then the bind's turn, then the moved bone
    // matrix.
    out = Anim::RotationMatrix(h.m_Orientation) * B * out;
}

// Moves the bind matrix by the record's position in its own frame and then applies the bone.
// Unlike GetHotPoint, it leaves out the record's orientation.
void CDynamicMeshBase::GetCollisionHotPoint(int index, matrix4& out) const
{
    if (index < 0 || index >= m_HotPointCount || !m_pHotPoints)
        return;
    const CHotPointResource& h    = m_pHotPoints[index];
    const matrix4&           H    = m_pHotPointMatrices[index];
    const Anim::CSkeleton*   s    = GetSkeletonPtr();
    const int                bone = h.m_Bone;
    if (bone == -1)
    {
        out = H;
        return;
    }
    if (!s || bone < 0 || bone >= s->GetNumBones())
        return;
    matrix4 B;
    s->GetBindMatrix(bone, B);
    TranslateInFrame(B, h.m_Position);
    out = B * H;
}

void CDynamicMeshBase::GetBindMatrix(int bone, matrix4& out) const
{
    const Anim::CSkeleton* s = GetSkeletonPtr();
    if (s && bone >= 0 && bone < s->GetNumBones())
        s->GetBindMatrix(bone, out);
}

// Samples one animation at a given time without touching the mesh's playing state. On entry out
// must hold a valid matrix: it is moved by bone 0's translation and serves as the root before the
// result replaces it.
void CDynamicMeshBase::GetBoneMatrixAtGivenTime(matrix4& out, int bone, float time, int animation) const
{
    if (AnimationCount() < 1)
    {
        GameServices::ReportSeriousError("Animation missing: %s",
                                         m_Source.empty() ? "a mesh of no file" : m_Source.c_str());
        return;
    }
    // An index naming no stream, a stream without keys or a bone outside the
    // skeleton is refused: out stays as it is.
    const Anim::CSkeletonStream* stream   = StreamOf(animation);
    const Anim::CSkeleton*       skeleton = GetSkeletonPtr();
    if (!stream || stream->m_numFrames < 1 || !skeleton || bone < 0 || bone >= skeleton->GetNumBones())
        return;

    Anim::CStreamData data;
    data.m_animIndex = animation;
    // Takes off one duration at most: 2.5 in a stream of 2 seconds becomes 0.5, which at 30 frames
    // a second is f = 15. Times further off are wrapped by the key number below.
    if (!(time < stream->m_duration))
        time -= stream->m_duration;
    data.m_time   = time;
    const float f = time * (float)stream->m_frameRate;
    // A key number beyond an int is no key.
    if (!(f > -1e9f && f < 1e9f))
        return;
    const int k     = (int)f;
    const int n     = stream->m_numFrames;
    // The second addition handles negative numbers, as % keeps the sign: with 60 keys, k = -1
    // gives (-1 + 60) % 60 = 59. The key after 59 is 0, so the end blends into the start.
    const int key   = ((k % n) + n) % n;
    data.m_key0     = (s16)key;
    data.m_key1     = (s16)((key + 1) % n);
    data.m_fraction = f - (float)k;
    Anim::CVector3 a, b;
    stream->GetTranslateKey(0, data.m_key0, a);
    stream->GetTranslateKey(0, data.m_key1, b);
    const float t = data.m_fraction;
    out.Translate(vector3(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)));
    quaternion q0, q1;
    stream->GetRotateKey(0, data.m_key0, q0);
    stream->GetRotateKey(0, data.m_key1, q1);

    const int                           bones = skeleton->GetNumBones();
    // Local buffers keep the mesh's own pose and matrices intact. The bone check above guarantees
    // at least one bone, so pose[0] exists.
    std::vector<Anim::CEvaluatedStream> pose((size_t)bones);
    std::vector<matrix4>                matrices((size_t)bones);
    pose[0].m_rotation                      = Anim::BlendQuaternion(q0, q1, t);
    const Anim::CSkeletonStream* streams[1] = {stream};
    const Anim::CStreamData*     datas[1]   = {&data};
    // No layers and no overrides are passed, so the result shows the animation alone and can
    // differ from the bone on screen.
    skeleton->Evaluate(matrices.data(), out, pose.data(), 1, streams, datas, 1.0f, 0, nullptr, nullptr, nullptr);

    matrix4 bind;
    skeleton->GetBindMatrix(bone, bind);
    // Only the bone's bind position goes in front of its matrix; the bind's turn is left out.
    out.Identity();
    out.SetTranslation(bind.GetTranslation());
    out = out * matrices[(size_t)bone];
}

// Returns 0 when the bounding sphere is out of view, 1 when it is wholly inside and 2 when it
// crosses the frustum. Whenever the test can't be made, without a radius or a view, the answer is
// 2, so such a mesh is not dropped.
int CDynamicMeshBase::GetFrustumClipTest(const matrix4& m, view* v) const
{
    if (m_Flags & FLAG_ALWAYS_CLIP)
        return 2;
    // The second bounds vector is the full size of the box, so half its length is the radius: (6,
    // 8, 0) without scaling gives 10 * 0.5 = 5.
    const float radius = m.TransformDirection(m_Bounds[1]).Length() * 0.5f;
    if (radius == 0.0f)
        return 2;
    const vector3 centre = m.TransformPoint(m_Bounds[0]);
    if (!v)
        v = ENG_GetActiveView();
    if (!v)
        return 2;
    if (!v->SphereInView(view::WORLD, centre, radius))
        return 0;
    if (v->SphereOnViewFrustum(view::WORLD, centre, radius))
        return 2;
    return 1;
}

// Overrides.

void CDynamicMeshBase::InitializeBoneOverrideTable() const
{
    const int bones = BoneCount();
    if (m_pBoneOverrides || bones < 1)
        return;
    m_pBoneOverrides = new Anim::CBoneOverride[(size_t)bones];
    for (int b = 0; b < bones; ++b)
    {
        DeactivateOverrideBone(b);
        m_pBoneOverrides[b].m_callback = nullptr;
    }
}

// Creates the table if needed and replaces whatever the bone had. The user pointer is only stored,
// so it must stay valid while the override can run.
void CDynamicMeshBase::InitializeBoneOverride(int bone, BoneOverrideCallback callback, void* user, int active) const
{
    if (bone < 0 || bone >= BoneCount())
        return;
    InitializeBoneOverrideTable();
    if (!m_pBoneOverrides)
        return;
    Anim::CBoneOverride& o = m_pBoneOverrides[bone];
    o.m_active             = active;
    o.m_bone               = bone;
    o.m_userData           = user;
    o.m_callback           = callback;
}

void CDynamicMeshBase::DeactivateOverrideBone(int bone) const
{
    if (m_pBoneOverrides && bone >= 0 && bone < BoneCount())
        m_pBoneOverrides[bone].m_active = 0;
}

// Switches on an override set up earlier; without a table it does nothing, so
// InitializeBoneOverride has to come first.
void CDynamicMeshBase::ActivateOverrideBone(int bone) const
{
    if (m_pBoneOverrides && bone >= 0 && bone < BoneCount())
        m_pBoneOverrides[bone].m_active = 1;
}

int CDynamicMeshBase::IsOverrideBoneActive(int bone) const
{
    if (m_pBoneOverrides && bone >= 0 && bone < BoneCount())
        return m_pBoneOverrides[bone].m_active;
    return 0;
}

// Kind 1 goes with the pose callback and kind 0 with the matrix callback of the overload below.
// Each clears the other's pointer, so the mesh has one skeleton override at a time, and it is
// active at once.
void CDynamicMeshBase::SetSkeletonOveride(void* user, PoseOverrideCallback callback)
{
    m_SkeletonOverride.m_active         = 1;
    m_SkeletonOverride.m_kind           = 1;
    m_SkeletonOverride.m_userData       = user;
    m_SkeletonOverride.m_poseCallback   = callback;
    m_SkeletonOverride.m_matrixCallback = nullptr;
}

void CDynamicMeshBase::SetSkeletonOveride(void* user, MatrixOverrideCallback callback)
{
    m_SkeletonOverride.m_active         = 1;
    m_SkeletonOverride.m_kind           = 0;
    m_SkeletonOverride.m_userData       = user;
    m_SkeletonOverride.m_poseCallback   = nullptr;
    m_SkeletonOverride.m_matrixCallback = callback;
}

// Leaves the callback and user pointer in place, so an override switched off can be resumed.
void CDynamicMeshBase::ActivateSkeletonOveride(int active) { m_SkeletonOverride.m_active = (s16)active; }

int CDynamicMeshBase::IsSkeletonOverrideActive() const { return m_SkeletonOverride.m_active; }
