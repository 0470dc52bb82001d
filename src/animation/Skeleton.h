// A skeleton: for every bone its parent, its bind-pose offset from the
// parent and its inverse bind matrix, read from a "SKEL" form. Pose
// evaluation (streams, blends, layers) and the bone matrices run on it.
#pragma once

#include "animation/Anim.h"
#include "base/x_math.h"
#include "base/x_types.h"

class Iff;

namespace Anim
{
class CSkeletonStream;

struct CBone
{
    u32     m_id       = 0;
    s16     m_parent   = -1;
    u16     m_extra[3] = {0, 0xFFFF, 0xFFFF}; // carried from the file, unread
    vector3 m_offset   = vector3(0.0f, 0.0f, 0.0f);
    matrix4 m_inverseBind;
};

// R(q) as passed (not normalised), row 3 the origin.
matrix4 RotationMatrix(const quaternion& q);
// The rotation of a matrix's 3 by 3 part: the largest of w, x, y, z picks
// the extraction (a later one wins ties), w kept non-negative, normalised.
quaternion MatrixToQuaternion(const matrix4& m);

class CSkeleton
{
public:
    CSkeleton() = default;
    ~CSkeleton();
    CSkeleton(const CSkeleton&)            = delete;
    CSkeleton& operator=(const CSkeleton&) = delete;

    // Reads the form at the reader's position. A bone count beyond the
    // records, a second root or a parent not below its bone is refused with
    // a warning and leaves an empty skeleton (false).
    bool Load(Iff& iff);
    // Bone space into model space; the identity for a singular matrix.
    void    GetBindMatrix(int bone, matrix4& out) const;
    vector3 TransformByBindMatrix(int bone, const vector3& point) const;
    void    BuildDummySkeleton(const quaternion& rotation);
    int     GetNumBones() const { return m_numBones; }

    // Stream evaluation (local poses, bones 1 and up unless said).
    void EvaluateRootStream(CEvaluatedStream& result, const CSkeletonStream& stream, const CStreamData& data) const;
    void EvaluateRootStream(CEvaluatedStream& result, int count, const CSkeletonStream** streams,
                            const CStreamData** datas) const;
    void EvaluateRootStream(CEvaluatedStream& result, int count, const CSkeletonStream** streams,
                            const CStreamData** datas, float blend, int tx, int ty, int tz, int r1, int r2,
                            int r3) const;
    void EvaluateSkeletonStreams(CEvaluatedStream* result, const CSkeletonStream& stream,
                                 const CStreamData& data) const;
    void EvaluateSkeletonStreams(CEvaluatedStream* result, int count, const CSkeletonStream** streams,
                                 const CStreamData** datas) const;
    void EvaluateSkeletonStreams(CEvaluatedStream* result, int count, const CSkeletonStream** streams,
                                 const CStreamData** datas, float blend) const;
    void EvaluateLayredStreams(CEvaluatedStream* result, int first, int boneCount, const CSkeletonStream& stream,
                               const CStreamData& data) const;
    void EvaluateLayredStreams(CEvaluatedStream* result, int first, int boneCount, int count,
                               const CSkeletonStream** streams, const CStreamData** datas) const;
    void EvaluateLayredStreams(CEvaluatedStream* result, int first, int boneCount, int count,
                               const CSkeletonStream** streams, const CStreamData** datas, float blend) const;
    void ApplyAnimLayer(CEvaluatedStream* base, const CEvaluatedStream* layer, int first, int boneCount,
                        const CSkeletonStream& stream, float weight, int modelSpace) const;
    CEvaluatedStream EvalLayerRoot(const CEvaluatedStream* base, const CEvaluatedStream* layer, int bone) const;
    CEvaluatedStream EvalLayerRootNoTrans(const CEvaluatedStream* base, const CEvaluatedStream* layer, int bone) const;
    quaternion       EvaluateHeirarchyBoneRot(int bone, const CEvaluatedStream* pose) const;
    matrix4          EvaluateHeirarchyBoneMat(int bone, const CEvaluatedStream* pose) const;

    // Bone matrices. A stream whose bone count is not the skeleton's is not
    // evaluated: the zero pose is shown, with a warning.
    void Evaluate(matrix4* out, const matrix4& world, CEvaluatedStream* pose, int count,
                  const CSkeletonStream** streams, const CStreamData** datas, float blend, int layerCount,
                  SLayerData* layers, const CBoneOverride* boneOverrides,
                  const CSkeletonOverride* skeletonOverride) const;
    void EvaluateMatrices(matrix4* out, const CEvaluatedStream* pose, const CBoneOverride* boneOverrides,
                          const matrix4& world) const;
    void EvaluateZeroPose(matrix4* out, const matrix4& world) const;

    int    m_numBones = 0;
    CBone* m_bones    = nullptr;

private:
    bool Playable(int count, const CSkeletonStream** streams, const CStreamData** datas) const;
    void Clear();
};
} // namespace Anim
