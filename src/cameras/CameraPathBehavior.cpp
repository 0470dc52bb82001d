/*
 * Places the behaviour by one of three modes and feeds its position to the blended camera, as a
 * place or as a look-at point. Setup takes the path from the actor's follower, and the mode
 * decides whether that follower survives. A monitor's messages only store a parameter, which
 * Update turns into a position; with path timing the follower does the moving and Update watches
 * for its end; in follow mode Update sets a physics velocity.
 */
#include "cameras/CameraPathBehavior.h"

#include "cameras/CameraCircleBehavior.h"
#include "cameras/FreeFollowCameraBehavior.h"
#include "collision/BasicPhysics.h"
#include "data/TextFileParser.h"
#include "debug/DebugI.h"
#include "world/Path.h"
#include "world/PathFollower.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const CProperty        CCameraPathBehavior::MemberProperties[] = {
           {"c_pb", CProperty::TYPE_INT, int(offsetof(CCameraPathBehavior, m_Mode)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

void CCameraPathBehavior::Initialize()
{
    m_Mode             = MONITOR_CONTROLLED;
    m_pPath            = nullptr;
    m_MonitorParameter = 0.0f;
    m_UserControl      = 1;
}

bool CCameraPathBehavior::ParseProperty(CTextFileParser& parser)
{
    return parser.GetProperty(this, MemberProperties) || CCameraBehavior::ParseProperty(parser);
}

// The follower is needed here only as the source of the path. Monitor mode then detaches and
// deletes it, so later lookups in TurnOn and TurnOff find none and do nothing to it. The other
// modes keep it paused until TurnOn.
void CCameraPathBehavior::Setup()
{
    CCameraBehavior::Setup();
    CPathFollower* follower = CPathFollower::Find(*this);
    if (!follower)
        return;
    m_pPath = follower->Path();
    if (m_Mode == MONITOR_CONTROLLED)
    {
        // The path is shared: re-timing it changes it for every user.
        if (m_pPath)
            const_cast<CPath*>(m_pPath)->Unitize();
        delete CPathFollower::RemovePathFollower(*this);
    }
    else
        follower->Pause();
}

// Message 1 carries a pointer to a float, the path parameter. A null pointer keeps the previous
// value, and the message still counts as handled. The behaviour does not move until its next
// Update.
int CCameraPathBehavior::HandleMessage(CActor* from, int message, const void* data, const void* extra)
{
    if (message != 1)
        return CCameraBehavior::HandleMessage(from, message, data, extra);
    if (data)
        m_MonitorParameter = *static_cast<const float*>(data);
    return 1;
}

void CCameraPathBehavior::TurnOn()
{
    CCameraBehavior::TurnOn();
    // Without a follower there is nothing to run. The actor's turn-on
    // unpauses it; only the path's own timing keeps it running.
    CPathFollower* follower = CPathFollower::Find(*this);
    if (!follower)
        return;
    if (m_Mode != USES_PATH_TIMING)
    {
        follower->Pause();
        return;
    }
    follower->Unpause();
    if (m_pPath)
        follower->Restart();
}

void CCameraPathBehavior::TurnOff()
{
    if (CPathFollower* follower = CPathFollower::Find(*this))
        follower->Pause();
    CCameraBehavior::TurnOff();
}

// Signed speed for a horizontal distance: negative backs away, 0 holds still between the second
// and third radii, and beyond that it climbs to 10 at the fourth. With the third radius at 6 and
// the fourth at 10, a distance of 8 gives 10 * 2 / 4 = 5. The earlier returns leave d at or above
// r3 and below r4, so the division never meets a zero span.
float CCameraPathBehavior::VelocityForFollowActorMode(float d) const
{
    const float* r  = FreeFollowCamBehParameters.m_Values;
    const float  r2 = r[CFreeFollowCameraBehaviorParameters::RADIUS_2];
    const float  r3 = r[CFreeFollowCameraBehaviorParameters::RADIUS_3];
    const float  r4 = r[CFreeFollowCameraBehaviorParameters::RADIUS_4];
    if (d < r2)
        return -7.5f;
    if (d < r3)
        return 0.0f;
    if (d >= r4)
        return 10.0f;
    return 10.0f * (d - r3) / (r4 - r3);
}

void CCameraPathBehavior::Update(float dt)
{
    CCameraBehavior::Update(dt);
    if (!(Strength() * m_Attenuation > 0.0f))
        return;
    // May be null here: the monitor and path timing modes still run without a camera, and only the
    // feeding below needs one.
    CBlendedCamera* camera = Camera();
    if (m_pPath)
    {
        if (m_Mode == MONITOR_CONTROLLED)
        {
            vector3 p = m_Position;
            m_pPath->GetPosition(m_MonitorParameter, &p, nullptr, nullptr);
            SetPosition(p);
        }
        else if (m_Mode == USES_PATH_TIMING)
        {
            const CPathFollower* follower = CPathFollower::Find(*this);
            // Turning off does not leave the function. The rest still runs this frame, with the
            // weight worked out afresh from the strength after the call.
            if (follower && follower->m_ReachedEnd)
                TurnOff();
        }
        else if (m_Mode == FOLLOW_ACTOR && camera)
        {
            vector3 to    = camera->m_LookAtPosition - m_Position;
            // Height is dropped so that neither the distance nor the velocity has a vertical part.
            to.y          = 0.0f;
            const float d = to.Length();
            if (!m_pPhysics)
                AddPhysics();
            const float v = VelocityForFollowActorMode(d);
            // Scaling by v / d gives the offset a length of |v|: an offset of (3, 0, 4) at speed
            // 10 becomes (6, 0, 8). A negative v reverses it, and a zero distance has no
            // direction, so the velocity is cleared.
            if (m_pPhysics)
                m_pPhysics->m_Velocity = d > 0.0f ? to * (v / d) : vector3(0.0f, 0.0f, 0.0f);
            CDebugI::PrintToScreen(10.0f, 300.0f, "Vel:%6.3f", double(v));
        }
    }
    if (!camera)
        return;
    const float weight = Strength() * m_Attenuation;
    if (m_LookAtTarget)
    {
        // As a look-at source the behaviour ranks one step lower than when it gives the camera's
        // place, with or without m_HighPriority.
        const CBlendedCamera::ePositionPriority priority =
            m_HighPriority ? CBlendedCamera::PRIORITY_HIGH : CBlendedCamera::PRIORITY_MEDIUM;
        camera->AddLookAtPosition(m_Position, weight, priority, 1, "Path");
        if (ShouldGenerateSuggestedPosition())
            AddPositionToCamera(SuggestedPosition(), priority, 1, "Path");
    }
    else
        AddPositionToCamera(
            m_Position, m_HighPriority ? CBlendedCamera::PRIORITY_CRITICAL : CBlendedCamera::PRIORITY_HIGH, 1, "Path");
    CameraBehaviorReleaseCollision(*this);
}
