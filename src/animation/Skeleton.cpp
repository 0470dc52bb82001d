/*
 * Turns a SKEL form into an array of bones and answers questions about their bind pose. Load
 * empties the skeleton first and installs the new array only after every record has passed, so a
 * refused file leaves no bones. The file stores each inverse bind matrix as a rotation and a
 * translation; GetBindMatrix inverts one each time it is asked, and TransformByBindMatrix goes
 * through it.
 */
#include "animation/Skeleton.h"

#include "base/Iff.h"
#include "base/x_printf.h"

#include <cstring>

namespace Anim
{
namespace
{
// 4 id + 12 translation + 12 offset + 16 rotation + 2 parent + 6 extra = 52.
const int kBoneRecordBytes = 52;

float ReadF32(const u8* p)
{
    float v;
    std::memcpy(&v, p, 4);
    return v;
}
} // namespace

matrix4 RotationMatrix(const quaternion& q)
{
    matrix4 m;
    m.SetRotation(q);
    return m;
}

CSkeleton::~CSkeleton() { Clear(); }

void CSkeleton::Clear()
{
    delete[] m_bones;
    m_bones    = nullptr;
    m_numBones = 0;
}

bool CSkeleton::Load(Iff& iff)
{
    Clear();
    if (!iff.seekForm("SKEL", 0))
    {
        Warn("skeleton (%s) has no SKEL form", iff.GetName());
        return false;
    }
    if (iff.seekChunk("TYPE", 0))
        iff.exitChunk();
    if (iff.seekChunk("VERS", 0))
    {
        u32 version = 0;
        iff.readMisc(version);
        iff.exitChunk();
    }
    if (iff.seekChunk("DATE", 0))
        iff.exitChunk();
    s32 count = 0;
    if (iff.seekChunk("HDR", 0))
    {
        iff.readMisc(count);
        iff.exitChunk();
    }
    if (!iff.seekChunk("BONE", 0))
    {
        iff.exitForm();
        // No records are needed when the header counts none or is absent, since count starts at 0.
        if (count == 0)
            return true;
        Warn("skeleton (%s) has %d bones and no BONE records", iff.GetName(), count);
        return false;
    }
    if (count == 0)
    {
        iff.exitChunk();
        iff.exitForm();
        return true;
    }
    // The 64-bit product keeps a huge count from wrapping past the test: 50,000,000 bones need
    // 2,600,000,000 bytes, more than an s32 holds. Three bones need 156 bytes; a longer chunk is
    // accepted.
    if (count < 0 || (s64)count * kBoneRecordBytes > iff.chunkLength())
    {
        Warn("skeleton (%s): %d bones for %d bytes of BONE records", iff.GetName(), count, iff.chunkLength());
        iff.exitChunk();
        iff.exitForm();
        return false;
    }
    CBone* bones = new CBone[count];
    bool   ok    = true;
    for (int b = 0; b < count; ++b)
    {
        u8 r[kBoneRecordBytes];
        iff.readMisc(r, kBoneRecordBytes);
        CBone& bone = bones[b];
        std::memcpy(&bone.m_id, r, 4);
        const vector3    t(ReadF32(r + 4), ReadF32(r + 8), ReadF32(r + 12));
        const quaternion q(ReadF32(r + 28), ReadF32(r + 32), ReadF32(r + 36), ReadF32(r + 40));
        bone.m_offset.Set(ReadF32(r + 16), ReadF32(r + 20), ReadF32(r + 24));
        bone.m_inverseBind = RotationMatrix(q);
        // Row 3 = t.R(q): T(t).R(q).
        bone.m_inverseBind.SetTranslation(bone.m_inverseBind.TransformDirection(t));
        std::memcpy(&bone.m_parent, r + 44, 2);
        std::memcpy(bone.m_extra, r + 46, 6);
        // Evaluation walks bones in order and indexes the parent's matrix.
        if ((b == 0) != (bone.m_parent == -1) || bone.m_parent >= b || bone.m_parent < -1)
            ok = false;
    }
    iff.exitChunk();
    iff.exitForm();
    if (!ok)
    {
        Warn("skeleton (%s): bone 0 must be the only root and every parent must come before its bone", iff.GetName());
        delete[] bones;
        return false;
    }
    m_bones    = bones;
    m_numBones = count;
    return true;
}

void CSkeleton::GetBindMatrix(int bone, matrix4& out) const
{
    // Set first, so that the early returns below hand out the identity.
    out.Identity();
    if (bone < 0 || bone >= m_numBones)
        return;
    const matrix4& m   = m_bones[bone].m_inverseBind;
    // Cofactors of the first row: their dot product with that row is the determinant, and divided
    // by it they become the first column of the inverse.
    const float    c00 = m.m[1][1] * m.m[2][2] - m.m[1][2] * m.m[2][1];
    const float    c01 = m.m[1][2] * m.m[2][0] - m.m[1][0] * m.m[2][2];
    const float    c02 = m.m[1][0] * m.m[2][1] - m.m[1][1] * m.m[2][0];
    const float    det = m.m[0][0] * c00 + m.m[0][1] * c01 + m.m[0][2] * c02;
    // A singular matrix has no inverse; the identity stands in.
    if (det == 0.0f || det != det)
        return;
    const float k = 1.0f / det;
    out.m[0][0]   = c00 * k;
    out.m[1][0]   = c01 * k;
    out.m[2][0]   = c02 * k;
    out.m[0][1]   = (m.m[0][2] * m.m[2][1] - m.m[0][1] * m.m[2][2]) * k;
    out.m[1][1]   = (m.m[0][0] * m.m[2][2] - m.m[0][2] * m.m[2][0]) * k;
    out.m[2][1]   = (m.m[0][1] * m.m[2][0] - m.m[0][0] * m.m[2][1]) * k;
    out.m[0][2]   = (m.m[0][1] * m.m[1][2] - m.m[0][2] * m.m[1][1]) * k;
    out.m[1][2]   = (m.m[0][2] * m.m[1][0] - m.m[0][0] * m.m[1][2]) * k;
    out.m[2][2]   = (m.m[0][0] * m.m[1][1] - m.m[0][1] * m.m[1][0]) * k;
    out.m[0][3] = out.m[1][3] = out.m[2][3] = 0.0f;
    out.m[3][3]                             = 1.0f;
    // A point goes p.A + t, so the way back is q.A^-1 - t.A^-1: the translation is turned by the
    // inverse before it is negated.
    const vector3 t                         = out.TransformDirection(m.GetTranslation());
    out.SetTranslation(vector3(-t.x, -t.y, -t.z));
}

vector3 CSkeleton::TransformByBindMatrix(int bone, const vector3& point) const
{
    matrix4 m;
    GetBindMatrix(bone, m);
    return m.TransformPoint(point);
}

void CSkeleton::BuildDummySkeleton(const quaternion& rotation)
{
    Clear();
    // The new bone's defaults already make it a root (parent -1) at offset zero; the rotation
    // given becomes the inverse bind, so the bind matrix is its inverse.
    m_bones                  = new CBone[1];
    m_numBones               = 1;
    m_bones[0].m_inverseBind = RotationMatrix(rotation);
}
} // namespace Anim
