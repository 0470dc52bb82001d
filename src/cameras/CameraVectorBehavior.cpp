/*
 * Keeps the behaviour and the camera at a constant world offset from the focus actor, or from the
 * look-at point when there is no actor. The offset is taken once in Setup, so turning the
 * behaviour later has no effect until CalculateDeltaVector runs again.
 */
#include "cameras/CameraVectorBehavior.h"

#include "cameras/CameraCircleBehavior.h"
#include "cameras/ThirdPersonCamera.h"

void CCameraVectorBehavior::Setup()
{
    CCameraBehavior::Setup();
    CalculateDeltaVector();
}

vector3 CCameraVectorBehavior::CalculateCurrentPosition() const
{
    const CBlendedCamera* camera = Camera();
    if (!camera)
        return m_Position;
    const CThirdPersonCamera* third = GetThirdPersonCamera();
    if (third && third->m_FocusActor)
        return third->FocusActorPosition() + m_Offset;
    return camera->m_LookAtPosition + m_Offset;
}

void CCameraVectorBehavior::Update(float dt)
{
    CCameraBehavior::Update(dt);
    if (!CameraBehaviorIsActive(*this))
        return;
    const vector3 p = CalculateCurrentPosition();
    // The behaviour moves too, so its own position matches the one given to the camera.
    SetPosition(p);
    if (CBlendedCamera* camera = Camera())
        camera->AddPosition(p, Strength() * m_Attenuation, CBlendedCamera::PRIORITY_MEDIUM, 1, "Vector");
    CameraBehaviorReleaseCollision(*this);
}
