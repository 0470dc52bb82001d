// Plays only the root bone of a skeleton animation stream and hands out,
// each step, how far the root moved and turned since the step before. The
// cinema camera flies along a camera animation authored as a one-bone
// stream with it.
#pragma once

#include "animation/Anim.h"
#include "base/x_math.h"

namespace Anim
{
class CSkeleton;
class CSkeletonStream;
} // namespace Anim

class CSimpleAnimation
{
public:
    // A fixed change of axes applied on the left of every root rotation.
    static const quaternion BindRotation;

    CSimpleAnimation() = default;

    // Restarts at the stream's beginning in the play mode given.
    void Setup(const Anim::CSkeleton* skeleton, const Anim::CSkeletonStream* stream, float speed, Anim::ePlayMode mode);
    // The root's movement and turn over the step (the turn's sign flipped);
    // the stream's end-of-stream code, 0 when not set up (outputs untouched).
    int Update(vector3& translationDelta, quaternion& rotationDelta, float timeStep);

    const Anim::CSkeleton*       m_pSkeleton = nullptr; // set up while not null
    const Anim::CSkeletonStream* m_pStream   = nullptr;
    Anim::CStreamData            m_StreamData;
    vector3                      m_PreviousTranslation{0.0f, 0.0f, 0.0f};
    quaternion                   m_PreviousRotation{0.0f, 0.0f, 0.0f, 0.0f};
    f32                          m_Speed = 1.0f;
};
