/*
 * Feeds the behaviour's own position to the blended camera each active frame, weighted by strength
 * and attenuation. m_LookAtTarget decides whether that point is looked at or is where the camera
 * goes.
 */
#include "cameras/CameraPointAttractBehavior.h"

#include "cameras/CameraCircleBehavior.h"

void CCameraPointAttractBehavior::Update(float dt)
{
    CCameraBehavior::Update(dt);
    // Also ensures that the camera used below is not null.
    if (!CameraBehaviorIsActive(*this))
        return;
    CBlendedCamera* camera = Camera();
    if (m_LookAtTarget)
    {
        camera->AddLookAtPosition(CalculateCurrentPosition(), Strength() * m_Attenuation,
                                  m_HighPriority ? CBlendedCamera::PRIORITY_CRITICAL : CBlendedCamera::PRIORITY_HIGH, 1,
                                  "Point");
        // The suggested place ranks one step below the look-at point, so it yields sooner to other
        // behaviours' positions.
        if (ShouldGenerateSuggestedPosition())
            AddPositionToCamera(SuggestedPosition(),
                                m_HighPriority ? CBlendedCamera::PRIORITY_HIGH : CBlendedCamera::PRIORITY_MEDIUM, 1,
                                "Point");
    }
    else
        AddPositionToCamera(CalculateCurrentPosition(),
                            m_HighPriority ? CBlendedCamera::PRIORITY_CRITICAL : CBlendedCamera::PRIORITY_HIGH, 1,
                            "Point");
    CameraBehaviorReleaseCollision(*this);
}
