// Pose evaluation on a skeleton: streams into local poses, blends, fades and
// layers, then bone matrices with their overrides, and the zero pose.
#include "animation/Skeleton.h"
#include "animation/SkeletonStream.h"
#include "base/x_printf.h"
#include "engine/gfx/SMEM.h"

namespace Anim
{
namespace
{
// The intermediate pose of the blend forms: one entry per bone, 16 KB like
// the console's scratchpad, which is where the bone bound comes from.
CEvaluatedStream s_scratch[kMaxStreamBones];

// The last column must be exactly 0, 0, 0, 1; a matrix off by rounding takes the full product in
// Mul.
bool IsAffine(const matrix4& m)
{
    return m.m[0][3] == 0.0f && m.m[1][3] == 0.0f && m.m[2][3] == 0.0f && m.m[3][3] == 1.0f;
}

// a.b; the affine form when both are affine (same result for affine input).
matrix4 Mul(const matrix4& a, const matrix4& b)
{
    if (!IsAffine(a) || !IsAffine(b))
        return a * b;
    matrix4 r;
    for (int i = 0; i < 4; ++i)
    {
        // With a's last column known, b's translation enters only through row 3, and the result's
        // last column is known as well.
        for (int j = 0; j < 3; ++j)
            r.m[i][j] =
                a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + (i == 3 ? b.m[3][j] : 0.0f);
        r.m[i][3] = i == 3 ? 1.0f : 0.0f;
    }
    return r;
}

// A matrix that cannot be inverted gives the identity, so EvalLayerRoot then keeps the model-space
// matrix as the local one.
matrix4 AffineInverse(const matrix4& m)
{
    matrix4 r = m;
    if (!r.InvertAffine())
        r.Identity();
    return r;
}

matrix4 LocalMatrix(const quaternion& q, const vector3& t)
{
    matrix4 m = RotationMatrix(q);
    m.SetTranslation(t);
    return m;
}

// Leaves a.w as it was; only the full copies elsewhere carry w over.
void BlendTranslation(vector4& a, const vector4& b, float t)
{
    a.x = BlendLinear(a.x, b.x, t);
    a.y = BlendLinear(a.y, b.y, t);
    a.z = BlendLinear(a.z, b.z, t);
}

vector4 TranslationAt(const CSkeletonStream& s, int bone, const CStreamData& d)
{
    CVector3 a, b;
    s.GetTranslateKey(bone, d.m_key0, a);
    s.GetTranslateKey(bone, d.m_key1, b);
    const float f = d.m_fraction;
    return vector4(BlendLinear(a.x, b.x, f), BlendLinear(a.y, b.y, f), BlendLinear(a.z, b.z, f), 0.0f);
}

// Bit 0x8 of the stream's flags turns translation off for all its bones, otherwise bit 0x4 of the
// bone's own flags turns it on. Where this is false the pose translation is zero or fades to it.
bool GivesTranslation(const CSkeletonStream& s, int bone) { return !(s.m_flags & 0x8) && (s.m_dofFlags[bone] & 0x4); }

bool Animated(const CSkeletonStream& s, int bone) { return (s.m_dofFlags[bone] & 0x7) != 0; }

// One stream over bones [first, end): the layered form skips bones the
// stream does not animate. With BLENDINTO the running result moves towards
// the stream by W instead of being replaced.
void EvalBones(CEvaluatedStream* result, int first, int end, const CSkeletonStream& s, const CStreamData& d,
               bool layered, const CSkeletonStream* gate, bool blendInto, float w)
{
    // A key's rotations lie one per bone, so k0[b] and k1[b] are the same bone at the two keys
    // around the current time.
    const quaternion* k0 = s.GetRotateKeysPtr(d.m_key0);
    const quaternion* k1 = s.GetRotateKeysPtr(d.m_key1);
    for (int b = first; b < end; ++b)
    {
        // The gate is the first stream even while a later one is evaluated. All streams then skip
        // the same bones, and a later one never blends into an entry the first did not write.
        if (layered && !Animated(*gate, b))
            continue;
        const quaternion  q = BlendQuaternion(k0[b], k1[b], d.m_fraction);
        CEvaluatedStream& r = result[b];
        if (!blendInto)
        {
            r.m_rotation    = q;
            r.m_translation = GivesTranslation(s, b) ? TranslationAt(s, b, d) : vector4(0.0f, 0.0f, 0.0f, 0.0f);
            continue;
        }
        r.m_rotation = BlendQuaternion(r.m_rotation, q, w);
        // Pose translations are relative to the bind offset, which is added when matrices are
        // built. Without a translation the target is therefore zero: with w = 0.25 an x of 4
        // becomes 3.
        if (GivesTranslation(s, b))
            BlendTranslation(r.m_translation, TranslationAt(s, b, d), w);
        else
        {
            // Fades towards the bone's bind offset.
            r.m_translation.x *= 1.0f - w;
            r.m_translation.y *= 1.0f - w;
            r.m_translation.z *= 1.0f - w;
            r.m_translation.w *= 1.0f - w;
        }
    }
}

void EvalStreams(CEvaluatedStream* result, int first, int end, int count, const CSkeletonStream** streams,
                 const CStreamData** datas, bool layered)
{
    EvalBones(result, first, end, *streams[0], *datas[0], layered, streams[0], false, 0.0f);
    for (int i = 1; i < count; ++i)
        EvalBones(result, first, end, *streams[i], *datas[i], layered, streams[0], true, datas[0]->m_weight);
}

// Streams then a fade of the result into the previous values.
void EvalStreamsFaded(CEvaluatedStream* result, int first, int end, int count, const CSkeletonStream** streams,
                      const CStreamData** datas, float blend, bool layered)
{
    // With one stream at full blend nothing of the previous values survives, so it is written
    // straight to the result without the scratch pose.
    if (count == 1 && blend == 1.0f)
    {
        EvalBones(result, first, end, *streams[0], *datas[0], layered, streams[0], false, 0.0f);
        return;
    }
    // The result still holds the previous pose, which the fade below starts from, so the new pose
    // is built beside it. The scratch pose is shared by all skeletons: two evaluations must not
    // overlap.
    EvalStreams(s_scratch, first, end, count, streams, datas, layered);
    for (int b = first; b < end; ++b)
    {
        // Must match the skip in EvalBones: for these bones the scratch pose holds leftovers of an
        // earlier call.
        if (layered && !Animated(*streams[0], b))
            continue;
        if (blend >= 1.0f)
            result[b] = s_scratch[b];
        else
        {
            result[b].m_rotation = BlendQuaternion(result[b].m_rotation, s_scratch[b].m_rotation, blend);
            BlendTranslation(result[b].m_translation, s_scratch[b].m_translation, blend);
        }
    }
}

// Bone 0 at the current time. Its translation is read without the GivesTranslation test that the
// other bones go through.
CEvaluatedStream RootOf(const CSkeletonStream& s, const CStreamData& d)
{
    CEvaluatedStream r;
    quaternion       q0, q1;
    s.GetRotateKey(0, d.m_key0, q0);
    s.GetRotateKey(0, d.m_key1, q1);
    r.m_rotation    = BlendQuaternion(q0, q1, d.m_fraction);
    r.m_translation = TranslationAt(s, 0, d);
    return r;
}
} // namespace

quaternion MatrixToQuaternion(const matrix4& m)
{
    // For a rotation matrix the trace is 4ww - 1, so W, X, Y and Z are the squares of the four
    // components. A half turn about z has the diagonal -1, -1, 1: W, X and Y come out 0 and Z 1,
    // which picks case 3 and gives (0, 0, 1, 0).
    const float s    = m.m[0][0] + m.m[1][1] + m.m[2][2];
    const float W    = (1.0f + s) * 0.25f;
    const float X    = W - (m.m[1][1] + m.m[2][2]) * 0.5f;
    const float Y    = W - (m.m[2][2] + m.m[0][0]) * 0.5f;
    const float Z    = W - (m.m[0][0] + m.m[1][1]) * 0.5f;
    int         pick = 0;
    float       best = W;
    if (best <= X)
    {
        pick = 1;
        best = X;
    }
    if (best <= Y)
    {
        pick = 2;
        best = Y;
    }
    if (best <= Z)
    {
        pick = 3;
        best = Z;
    }
    // The four squares add up to 1, so the largest is at least 0.25 and r at least about 0.5, a
    // divisor well away from zero. The other components follow from sums and differences of
    // off-diagonal pairs, each four times a product with r.
    const float r = x_sqrt(best);
    const float k = r > 0.0f ? 0.25f / r : 0.0f;
    quaternion  q;
    switch (pick)
    {
    case 0:
        q.Set(k * (m.m[1][2] - m.m[2][1]), k * (m.m[2][0] - m.m[0][2]), k * (m.m[0][1] - m.m[1][0]), r);
        break;
    case 1:
        q.Set(r, k * (m.m[1][0] + m.m[0][1]), k * (m.m[2][0] + m.m[0][2]), k * (m.m[1][2] - m.m[2][1]));
        break;
    case 2:
        q.Set(k * (m.m[0][1] + m.m[1][0]), r, k * (m.m[2][1] + m.m[1][2]), k * (m.m[2][0] - m.m[0][2]));
        break;
    default:
        q.Set(k * (m.m[0][2] + m.m[2][0]), k * (m.m[2][1] + m.m[1][2]), r, k * (m.m[0][1] - m.m[1][0]));
        break;
    }
    // Cases 1 to 3 can yield a negative w; q and -q are the same rotation.
    if (q.w < 0.0f)
        q = -q;
    const float l = q.Length();
    if (l > 0.0f)
        q.Set(q.x / l, q.y / l, q.z / l, q.w / l);
    return q;
}

// The gate in front of the stream evaluation. EvalBones and RootOf index streams, bones and flags
// without checks, so each stream must be present with its data and flags and have the skeleton's
// bone count. The upper bound is the size of the scratch pose.
bool CSkeleton::Playable(int count, const CSkeletonStream** streams, const CStreamData** datas) const
{
    if (count < 1 || !streams || !datas || m_numBones > kMaxStreamBones)
        return false;
    for (int i = 0; i < count; ++i)
        if (!streams[i] || !datas[i] || streams[i]->m_numBones != m_numBones || !streams[i]->m_dofFlags)
            return false;
    return true;
}

void CSkeleton::EvaluateRootStream(CEvaluatedStream& result, const CSkeletonStream& stream,
                                   const CStreamData& data) const
{
    const CSkeletonStream* s = &stream;
    const CStreamData*     d = &data;
    EvaluateRootStream(result, 1, &s, &d);
}

void CSkeleton::EvaluateRootStream(CEvaluatedStream& result, int count, const CSkeletonStream** streams,
                                   const CStreamData** datas) const
{
    // When refused, the result keeps its previous value.
    if (!Playable(count, streams, datas) || m_numBones < 1)
        return;
    result = RootOf(*streams[0], *datas[0]);
    for (int i = 1; i < count; ++i)
    {
        const CEvaluatedStream n = RootOf(*streams[i], *datas[i]);
        // As in EvalStreams, the first stream's weight blends in each later stream.
        const float            w = datas[0]->m_weight;
        result.m_rotation        = BlendQuaternion(result.m_rotation, n.m_rotation, w);
        BlendTranslation(result.m_translation, n.m_translation, w);
    }
}

// Fades the root from its previous value to the new one, with a switch for each axis. An axis
// whose switch is 0 jumps to the new value at once: going from x = 8 to 0 with blend 0.25 gives 6
// with tx set and 0 without. The rotation fades only when r1, r2 and r3 are all set.
void CSkeleton::EvaluateRootStream(CEvaluatedStream& result, int count, const CSkeletonStream** streams,
                                   const CStreamData** datas, float blend, int tx, int ty, int tz, int r1, int r2,
                                   int r3) const
{
    if (!Playable(count, streams, datas) || m_numBones < 1)
        return;
    if (count == 1 && blend == 1.0f)
    {
        result = RootOf(*streams[0], *datas[0]);
        return;
    }
    // Evaluated apart from the result, whose old value is still needed for the fade.
    CEvaluatedStream n;
    EvaluateRootStream(n, count, streams, datas);
    if (blend >= 1.0f)
    {
        result = n;
        return;
    }
    result.m_rotation = (r1 && r2 && r3) ? BlendQuaternion(result.m_rotation, n.m_rotation, blend) : n.m_rotation;
    vector4& t        = result.m_translation;
    t.x               = tx ? BlendLinear(t.x, n.m_translation.x, blend) : n.m_translation.x;
    t.y               = ty ? BlendLinear(t.y, n.m_translation.y, blend) : n.m_translation.y;
    t.z               = tz ? BlendLinear(t.z, n.m_translation.z, blend) : n.m_translation.z;
}

void CSkeleton::EvaluateSkeletonStreams(CEvaluatedStream* result, const CSkeletonStream& stream,
                                        const CStreamData& data) const
{
    const CSkeletonStream* s = &stream;
    const CStreamData*     d = &data;
    EvaluateSkeletonStreams(result, 1, &s, &d);
}

void CSkeleton::EvaluateSkeletonStreams(CEvaluatedStream* result, int count, const CSkeletonStream** streams,
                                        const CStreamData** datas) const
{
    // Starts at bone 1: entry 0 is left as it is and has to be filled through EvaluateRootStream
    // or by the caller.
    if (Playable(count, streams, datas))
        EvalStreams(result, 1, m_numBones, count, streams, datas, false);
}

void CSkeleton::EvaluateSkeletonStreams(CEvaluatedStream* result, int count, const CSkeletonStream** streams,
                                        const CStreamData** datas, float blend) const
{
    if (Playable(count, streams, datas))
        EvalStreamsFaded(result, 1, m_numBones, count, streams, datas, blend, false);
}

// Turns a first bone and a count into the range [first, end), cut at the last bone: with 20 bones,
// first 15 and count 10 give end 20. The count is compared with numBones - first because first +
// boneCount could overflow. On false, end is not set.
static bool LayerRange(int first, int boneCount, int numBones, int& end)
{
    if (first < 0 || boneCount <= 0 || first >= numBones)
        return false;
    end = boneCount > numBones - first ? numBones : first + boneCount;
    return true;
}

void CSkeleton::EvaluateLayredStreams(CEvaluatedStream* result, int first, int boneCount, const CSkeletonStream& stream,
                                      const CStreamData& data) const
{
    const CSkeletonStream* s = &stream;
    const CStreamData*     d = &data;
    EvaluateLayredStreams(result, first, boneCount, 1, &s, &d);
}

void CSkeleton::EvaluateLayredStreams(CEvaluatedStream* result, int first, int boneCount, int count,
                                      const CSkeletonStream** streams, const CStreamData** datas) const
{
    int end;
    // Unlike the whole-skeleton form, a layer may include bone 0, when first is 0.
    if (Playable(count, streams, datas) && LayerRange(first, boneCount, m_numBones, end))
        EvalStreams(result, first, end, count, streams, datas, true);
}

void CSkeleton::EvaluateLayredStreams(CEvaluatedStream* result, int first, int boneCount, int count,
                                      const CSkeletonStream** streams, const CStreamData** datas, float blend) const
{
    int end;
    if (Playable(count, streams, datas) && LayerRange(first, boneCount, m_numBones, end))
        EvalStreamsFaded(result, first, end, count, streams, datas, blend, true);
}

// Walked from the bone upwards: the same product as from the top down,
// with no chain to keep.
quaternion CSkeleton::EvaluateHeirarchyBoneRot(int bone, const CEvaluatedStream* pose) const
{
    // The identity for a bone out of range matters: EvalLayerRootNoTrans asks for the parent of a
    // root, which is -1.
    quaternion q(0.0f, 0.0f, 0.0f, 1.0f);
    if (bone < 0 || bone >= m_numBones)
        return q;
    q = pose[bone].m_rotation;
    // Each parent is multiplied on the left, so the bone's own rotation applies first. The walk
    // ends because Load accepts only parents with a lower number than their bone.
    for (int p = m_bones[bone].m_parent; p >= 0; p = m_bones[p].m_parent)
        q = pose[p].m_rotation * q;
    return q;
}

// The bone's matrix in model space, or the identity for a bone out of range, which EvalLayerRoot
// relies on for a root's parent.
matrix4 CSkeleton::EvaluateHeirarchyBoneMat(int bone, const CEvaluatedStream* pose) const
{
    matrix4 m;
    m.Identity();
    if (bone < 0 || bone >= m_numBones)
        return m;
    for (int b = bone; b >= 0; b = m_bones[b].m_parent)
    {
        const CBone&   cb = m_bones[b];
        const vector4& t  = pose[b].m_translation;
        // The topmost bone stands at its offset; its pose translation is not used.
        const vector3 at =
            cb.m_parent < 0 ? cb.m_offset : vector3(t.x + cb.m_offset.x, t.y + cb.m_offset.y, t.z + cb.m_offset.z);
        // Matrices act on row vectors, so parents are multiplied on the right, the opposite side
        // from the quaternion walk above.
        m = Mul(m, LocalMatrix(pose[b].m_rotation, at));
    }
    return m;
}

// Finds the local rotation that gives the bone its model-space rotation from the layer while it
// hangs on the base pose's parent: inverse(P) * Q. The inverse is the negated conjugate, so the
// sign is flipped but the rotation is the same. The bone number is not checked here;
// ApplyAnimLayer passes only numbers in range.
CEvaluatedStream CSkeleton::EvalLayerRootNoTrans(const CEvaluatedStream* base, const CEvaluatedStream* layer,
                                                 int bone) const
{
    const quaternion P = EvaluateHeirarchyBoneRot(m_bones[bone].m_parent, base);
    const quaternion Q = EvaluateHeirarchyBoneRot(bone, layer);
    CEvaluatedStream r;
    r.m_rotation      = quaternion(P.x, P.y, P.z, -P.w) * Q;
    r.m_translation   = layer[bone].m_translation;
    r.m_translation.w = 1.0f;
    return r;
}

CEvaluatedStream CSkeleton::EvalLayerRoot(const CEvaluatedStream* base, const CEvaluatedStream* layer, int bone) const
{
    const matrix4    P     = EvaluateHeirarchyBoneMat(m_bones[bone].m_parent, base);
    const matrix4    M     = EvaluateHeirarchyBoneMat(bone, layer);
    // The model matrix is local.P, so multiplying by P's inverse on the right leaves the local
    // matrix under the base's parent.
    const matrix4    local = Mul(M, AffineInverse(P));
    const vector3    o     = m_bones[bone].m_offset;
    CEvaluatedStream r;
    r.m_rotation    = MatrixToQuaternion(local);
    // The bind offset is taken out again because pose translations do not contain it. For a root
    // this leaves zero, since its matrix stands at the offset.
    r.m_translation = vector4(local.m[3][0] - o.x, local.m[3][1] - o.y, local.m[3][2] - o.z, 1.0f);
    return r;
}

// Mixes an evaluated layer pose into the base pose over a range of bones. Bones flagged 0x8 keep
// the base. With modelSpace set, bones flagged 0x10 keep the layer's model-space rotation, and
// with 0x4 its position too, instead of following the base's parent.
void CSkeleton::ApplyAnimLayer(CEvaluatedStream* base, const CEvaluatedStream* layer, int first, int boneCount,
                               const CSkeletonStream& stream, float weight, int modelSpace) const
{
    int end;
    if (!LayerRange(first, boneCount, m_numBones, end) || stream.m_numBones != m_numBones || !stream.m_dofFlags)
        return;
    // Ascending order matters: a parent inside the range has already been changed in the base when
    // its child computes its model-space form from it.
    for (int b = first; b < end; ++b)
    {
        const u8 flags = stream.m_dofFlags[b];
        if (flags & 0x8)
            continue;
        CEvaluatedStream s = layer[b];
        if (modelSpace && (flags & 0x10))
            s = (flags & 0x4) ? EvalLayerRoot(base, layer, b) : EvalLayerRootNoTrans(base, layer, b);
        if (weight == 1.0f)
            base[b] = s;
        else
        {
            base[b].m_rotation = BlendQuaternion(base[b].m_rotation, s.m_rotation, weight);
            BlendTranslation(base[b].m_translation, s.m_translation, weight);
        }
    }
}

// Builds the matrices in two passes: first each bone's placement in the world, then the inverse
// bind in front of it. Override callbacks get the parent's placement and the local matrix and
// return the local matrix to use.
void CSkeleton::EvaluateMatrices(matrix4* out, const CEvaluatedStream* pose, const CBoneOverride* boneOverrides,
                                 const matrix4& world) const
{
    if (m_numBones < 1)
        return;
    // Of the root's pose only the rotation is used; its offset goes to the callback alone.
    matrix4 local = RotationMatrix(pose[0].m_rotation);
    if (boneOverrides && boneOverrides[0].m_active && boneOverrides[0].m_callback)
        local = boneOverrides[0].m_callback(&world, &local, m_bones[0].m_offset, 0, boneOverrides[0].m_userData);
    out[0] = Mul(local, world);
    for (int b = 1; b < m_numBones; ++b)
    {
        const CBone&   bone = m_bones[b];
        const vector4& t    = pose[b].m_translation;
        local               = LocalMatrix(pose[b].m_rotation, vector3(t.x, t.y, t.z));
        if (boneOverrides && boneOverrides[b].m_active && boneOverrides[b].m_callback)
            local =
                boneOverrides[b].m_callback(&out[bone.m_parent], &local, bone.m_offset, b, boneOverrides[b].m_userData);
        // Added after the callback, so the local matrix a callback sees and returns does not
        // contain the offset.
        local.Translate(bone.m_offset);
        out[b] = Mul(local, out[bone.m_parent]);
    }
    // Has to wait until all bones are placed: a child is multiplied by its parent's matrix, which
    // must not yet contain the inverse bind.
    for (int b = 0; b < m_numBones; ++b)
        out[b] = Mul(m_bones[b].m_inverseBind, out[b]);
}

// Runs the whole path: streams into the pose, layers over it, then matrices. The pose is both
// input and output, since its old values feed the fade and its entry 0 is not written by the
// streams. With a count of 0 the pose is used as passed in.
void CSkeleton::Evaluate(matrix4* out, const matrix4& world, CEvaluatedStream* pose, int count,
                         const CSkeletonStream** streams, const CStreamData** datas, float blend, int layerCount,
                         SLayerData* layers, const CBoneOverride* boneOverrides,
                         const CSkeletonOverride* skeletonOverride) const
{
    if (count > 0 && !Playable(count, streams, datas))
    {
        Warn("skeleton of %d bones given a stream it cannot play: zero pose shown", m_numBones);
        EvaluateZeroPose(out, world);
        return;
    }
    // Pushed after the refusal above, so each push meets its pop at the end.
    SMEM_StackPushMarker();
    if (count > 0)
        EvaluateSkeletonStreams(pose, count, streams, datas, blend);
    // Layers apply in array order, each on top of what the ones before it made of the pose. A
    // layer that cannot be played is skipped and the rest still run.
    for (int i = 0; i < layerCount; ++i)
    {
        SLayerData& l = layers[i];
        if (!l.m_pose || !Playable(l.m_streamCount, l.m_streams, l.m_streamData))
            continue;
        // The layer's own pose keeps its values between calls when it fades by m_blend, separately
        // from m_weight, which sets how strongly it covers the base.
        EvaluateLayredStreams(l.m_pose, l.m_firstBone, l.m_boneCount, l.m_streamCount, l.m_streams, l.m_streamData,
                              l.m_blend);
        ApplyAnimLayer(pose, l.m_pose, l.m_firstBone, l.m_boneCount, *l.m_streams[0], l.m_weight, l.m_modelSpace);
    }
    // m_kind decides which callback can run: nonzero changes the pose before the matrices are
    // built, zero changes the finished matrices.
    const bool active = skeletonOverride && skeletonOverride->m_active;
    if (active && skeletonOverride->m_kind && skeletonOverride->m_poseCallback)
        skeletonOverride->m_poseCallback(skeletonOverride->m_userData, pose);
    EvaluateMatrices(out, pose, boneOverrides, world);
    if (active && !skeletonOverride->m_kind && skeletonOverride->m_matrixCallback)
        skeletonOverride->m_matrixCallback(skeletonOverride->m_userData, out);
    SMEM_StackPopToMarker();
}

// Every bone at its bind matrix, scaled by the world's column lengths, moved
// by the world's translation only for a scale above 1.2.
void CSkeleton::EvaluateZeroPose(matrix4* out, const matrix4& world) const
{
    SMEM_StackPushMarker();
    float scale[3];
    for (int c = 0; c < 3; ++c)
        scale[c] =
            x_sqrt(world.m[0][c] * world.m[0][c] + world.m[1][c] * world.m[1][c] + world.m[2][c] * world.m[2][c]);
    const vector3 offset = scale[0] > 1.2f ? world.GetTranslation() : vector3(0.0f, 0.0f, 0.0f);
    for (int b = 0; b < m_numBones; ++b)
    {
        matrix4 L;
        GetBindMatrix(b, L);
        // Inverse bind times bind is the identity, so the mesh appears as modelled. For a singular
        // matrix the bind matrix is the identity and the inverse bind itself remains.
        out[b] = Mul(m_bones[b].m_inverseBind, L);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c)
                out[b].m[r][c] *= scale[c];
        // Comes after the scaling, so the world's translation is not scaled too.
        out[b].Translate(offset);
    }
    SMEM_StackPopToMarker();
}
} // namespace Anim
