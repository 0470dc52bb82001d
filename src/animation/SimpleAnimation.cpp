/*
 * Samples a stream's root and reports the change between samples. Setup stores the first sample as
 * the previous one; an Update with a skeleton and a stream advances the time, samples again, takes
 * the difference and keeps the new sample for the next call.
 */
#include "animation/SimpleAnimation.h"

#include "animation/SkeletonStream.h"

const quaternion CSimpleAnimation::BindRotation(-0.5f, 0.5f, 0.5f, 0.5f);

void CSimpleAnimation::Setup(const Anim::CSkeleton* skeleton, const Anim::CSkeletonStream* stream, float speed,
                             Anim::ePlayMode mode)
{
    m_pSkeleton             = skeleton;
    m_pStream               = stream;
    m_StreamData            = Anim::CStreamData();
    m_StreamData.m_playMode = int(mode);
    m_PreviousTranslation   = vector3(0.0f, 0.0f, 0.0f);
    m_PreviousRotation      = quaternion(0.0f, 0.0f, 0.0f, 1.0f);
    if (m_pStream)
        m_pStream->EvaluateRoot(m_PreviousRotation, m_PreviousTranslation, m_StreamData);
    // Update turns its samples the same way, so the first difference compares like with like.
    m_PreviousRotation = BindRotation * m_PreviousRotation;
    m_Speed            = speed;
}

int CSimpleAnimation::Update(vector3& translationDelta, quaternion& rotationDelta, float timeStep)
{
    if (!m_pSkeleton || !m_pStream)
        return 0;
    const int  code = m_pStream->UpdateTime(m_StreamData, timeStep * m_Speed);
    quaternion r(0.0f, 0.0f, 0.0f, 1.0f);
    vector3    t(0.0f, 0.0f, 0.0f);
    m_pStream->EvaluateRoot(r, t, m_StreamData);
    r                     = BindRotation * r;
    translationDelta      = t - m_PreviousTranslation;
    const quaternion& p   = m_PreviousRotation;
    // (x, y, z, -w) is the negated conjugate, so a root that has not turned gives (0, 0, 0, -1),
    // still no rotation.
    rotationDelta         = quaternion(p.x, p.y, p.z, -p.w) * r;
    m_PreviousTranslation = t;
    m_PreviousRotation    = r;
    return code;
}
