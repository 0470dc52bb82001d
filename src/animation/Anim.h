// How an animation plays, one owner's playback state of a stream, and the
// per-bone pose records that stream evaluation fills.
#pragma once

#include "base/x_math.h"
#include "base/x_types.h"

namespace Anim
{
// How a request plays: bit 1 turns it backward, bit 0 stops it at the end
// instead of wrapping; 4 to 7 hold the time where it is.
enum ePlayMode
{
    PLAY_LOOP          = 0,
    PLAY_ONCE          = 1, // stops on its last frame
    PLAY_LOOP_BACKWARD = 2,
    PLAY_ONCE_BACKWARD = 3, // stops at 0
};

// One owner's position in a stream; the stream itself stays const.
struct CStreamData
{
    int m_animIndex  = -1;
    f32 m_time       = 0.0f;
    f32 m_speed      = 1.0f;
    f32 m_speedScale = 1.0f;
    int m_playMode   = 0;
    s16 m_direction  = 1;
    s16 m_key0       = 0;
    s16 m_key1       = 0;
    f32 m_fraction   = 0.0f;
    f32 m_weight     = 1.0f;
};

// One bone's local pose; a non-root translation leaves out the bone's offset.
struct CEvaluatedStream
{
    quaternion m_rotation    = quaternion(0.0f, 0.0f, 0.0f, 1.0f);
    vector4    m_translation = vector4(0.0f, 0.0f, 0.0f, 0.0f);
};

class CSkeletonStream;

// One active animation layer.
struct SLayerData
{
    CEvaluatedStream*       m_pose        = nullptr;
    int                     m_firstBone   = 0;
    int                     m_boneCount   = 0;
    int                     m_streamCount = 0;
    const CSkeletonStream** m_streams     = nullptr;
    const CStreamData**     m_streamData  = nullptr;
    f32                     m_blend       = 1.0f;
    f32                     m_weight      = 1.0f;
    int                     m_modelSpace  = 0;
};

typedef const matrix4& (*BoneOverrideFn)(const matrix4* parent, const matrix4* local, const vector3& offset, int bone,
                                         void* user);

struct CBoneOverride
{
    int            m_active   = 0;
    int            m_bone     = -1;
    void*          m_userData = nullptr;
    BoneOverrideFn m_callback = nullptr;
};

typedef void (*SkeletonPoseOverrideFn)(void* user, CEvaluatedStream* pose);
typedef void (*SkeletonMatrixOverrideFn)(void* user, matrix4* matrices);

struct CSkeletonOverride
{
    s16   m_active   = 0;
    s16   m_kind     = 0; // non-zero: the pose form
    void* m_userData = nullptr;
    // The callback of the kind in use.
    SkeletonPoseOverrideFn   m_poseCallback   = nullptr;
    SkeletonMatrixOverrideFn m_matrixCallback = nullptr;
};

// a + t(b - a).
inline float BlendLinear(float a, float b, float t) { return a + t * (b - a); }

// Approximates 1/sqrt(d) near 1, used instead of a root in every blend.
inline void FastNormalise(quaternion& q)
{
    const float d = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    const float s = 2.043719f - 1.611413f * d + 0.56835127f * d * d;
    q.x *= s;
    q.y *= s;
    q.z *= s;
    q.w *= s;
}

// a towards b by t the short way, then the fast normalisation.
inline quaternion BlendQuaternion(const quaternion& a, const quaternion& b, float t)
{
    const float s = a.Dot(b) < 0.0f ? -1.0f : 1.0f;
    quaternion  r(a.x + t * (s * b.x - a.x), a.y + t * (s * b.y - a.y), a.z + t * (s * b.z - a.z),
                  a.w + t * (s * b.w - a.w));
    FastNormalise(r);
    return r;
}
} // namespace Anim
