/*
 * Plays a recorded camera stream by adding its root motion to the behaviour's own position and
 * rotation, then hands the result to the blended camera. SetCameraAnimation folds an axis
 * correction into the current rotation before the skeleton is built from it, so the behaviour must
 * already be turned to its anchor by then. While m_Playing is 0, Update stops after the base
 * class's work.
 */
#include "cameras/CameraCinemaBehavior.h"

#include <cmath>

void CCameraCinemaBehavior::Initialize()
{
    m_Playing     = 0;
    m_UserControl = 1;
}

quaternion CCameraCinemaBehavior::RotationQuaternion() const
{
    if (m_Rotation.m_UsesQuaternion)
        return m_Rotation.m_Quaternion;
    return quaternion(m_Rotation.m_Angles);
}

void CCameraCinemaBehavior::SetFOV(float fov)
{
    if (CBlendedCamera* camera = Camera())
        m_PreviousFOV = camera->XFOVRadians();
    m_FOV = fov;
}

// The two turns multiply into the stored rotation, so a second call without resetting that
// rotation applies them again.
void CCameraCinemaBehavior::SetCameraAnimation(const Anim::CSkeletonStream* stream, float speed, Anim::ePlayMode mode)
{
    // The stream's axes: a quarter turn down about X, then a half turn about Y.
    const quaternion quarterX(-0.70710677f, 0.0f, 0.0f, 0.70710677f);
    SetRotation(RotationQuaternion() * quarterX);
    const quaternion halfY(0.0f, 1.0f, 0.0f, std::cos(3.14159265f / 2.0f));
    SetRotation(RotationQuaternion() * halfY);
    m_Skeleton.BuildDummySkeleton(RotationQuaternion());
    m_Animation.Setup(&m_Skeleton, stream, speed, mode);
}

void CCameraCinemaBehavior::Update(float dt)
{
    CCameraBehavior::Update(dt);
    if (!m_Playing)
        return;
    vector3    dT(0.0f, 0.0f, 0.0f);
    quaternion dQ(0.0f, 0.0f, 0.0f, 1.0f);
    m_Animation.Update(dT, dQ, dt);
    SetPosition(m_Position + dT);
    dQ.Normalize();
    quaternion r = RotationQuaternion() * dQ;
    // Normalised again because this product is stored and multiplied next frame, where rounding
    // error would otherwise build up.
    r.Normalize();
    SetRotation(r);
    CBlendedCamera* camera = Camera();
    // The motion is already applied by here, so the behaviour keeps pace with the stream even
    // without a camera.
    if (!camera)
        return;
    camera->SetXFOVRadians(m_FOV);
    camera->m_ControlFlags |= CBlendedCamera::CONTROL_LOOKAT_CUT | CBlendedCamera::CONTROL_POSITION_CUT;
    camera->AddPosition(m_Position, 1.0f, CBlendedCamera::PRIORITY_CRITICAL, 1, "Cinema");
    camera->AddLookAtPosition(m_Position - ForwardInWorld(), 1.0f, CBlendedCamera::PRIORITY_CRITICAL, 1, "Cinema");
}
