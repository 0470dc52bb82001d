/*
 * Follows a focus actor through portals without a jump in the view. While the actor is through and
 * the camera is not, the actor's position is mapped back to the camera's side by the portal's
 * inverse matrix, and Update steers the camera to and through the opening. HandlePortalCrossed
 * then ends the crossing and starts a timed blend to a spot near the target on the far side. The
 * portal and settling positions have to be added before CBlendedCamera::Update runs in the same
 * frame.
 */
#include "cameras/ThirdPersonCamera.h"

#include "base/x_random.h"
#include "cameras/FreeFollowCameraBehavior.h"
#include "world/Portal.h"

CThirdPersonCamera::~CThirdPersonCamera() { m_FocusActor = nullptr; }

void CThirdPersonCamera::Initialize()
{
    m_ThirdPersonFlags     = FLAG_FOLLOW;
    m_PortalInProgress     = nullptr;
    m_PortalCrossingActive = 0;
    m_ThroughPortalState   = PORTAL_APPROACH;
    m_ThroughPortalTimer   = 0.0f;
    m_SettlingDuration     = 0.9f;
    // A value of zero or less means that no settling is under way.
    m_SettlingTimeLeft     = -1.0f;
}

void CThirdPersonCamera::SetFocusActor(CActor* actor, int reset)
{
    m_FocusActor = actor;
    // Without reset, or with a null actor, only the reference changes and the camera stays where
    // it is.
    if (!reset || !actor)
        return;
    SetPosition(actor->m_Position + actor->BackwardInWorld() * FreeFollowCamBehParameters.m_Values[1]);
    ResetFollowCoordinates(1);
    SetLookAtPosition(actor->CameraTrackingPosition());
    m_ControlFlags |= CONTROL_LOOKAT_CUT;
}

void CThirdPersonCamera::ResetFollowCoordinates(int now)
{
    // A deferred reset is carried out in Update, after the blended camera has moved.
    if (now)
        DoResetFollowCoordinates();
    else
        m_ThirdPersonFlags |= FLAG_RESET_FOLLOW;
}

CPortal* CThirdPersonCamera::PortalInProgress() const { return CameraCast<CPortal>(m_PortalInProgress.get()); }

matrix4 CThirdPersonCamera::FocusActorPortalUntransformMatrix() const
{
    if (const CPortal* portal = PortalInProgress())
        return portal->m_InverseThroughMatrix;
    // Identity lets callers apply the result whether or not a crossing is under way.
    return CPortal::IdentityMatrix();
}

vector3 CThirdPersonCamera::FocusActorPosition() const
{
    const CActor* focus = m_FocusActor;
    if (!focus)
        return vector3(0.0f, 0.0f, 0.0f);
    if (const CPortal* portal = PortalInProgress())
        return portal->m_InverseThroughMatrix.TransformPoint(focus->m_Position);
    return focus->m_Position;
}

vector3 CThirdPersonCamera::FocusActorTrackingPosition()
{
    CActor* focus = m_FocusActor;
    // With nothing to track, the current look-at position is returned, so the view holds still.
    if (!focus)
        return m_LookAtPosition;
    const vector3 p = focus->CameraTrackingPosition();
    if (const CPortal* portal = PortalInProgress())
        return portal->m_InverseThroughMatrix.TransformPoint(p);
    return p;
}

vector3 CThirdPersonCamera::FocusActorChangeInPosition() const
{
    if (!m_FocusActor)
        return vector3(0.0f, 0.0f, 0.0f);
    // Both positions are on the camera's side of the portal, so the focus actor's passage does not
    // show up as a sudden large movement.
    return FocusActorPosition() - m_LastFocusPosition;
}

void CThirdPersonCamera::UserTakingControlOfCamera()
{
    if (m_UserControlBehaviors > 0)
    {
        PutCameraInfluencersOnStandby();
        m_FollowMode = 1;
    }
}

// The focus actor's first crossing starts the camera's passage; another one while that is under
// way cancels it. Crossings by other actors, or by the camera itself, are ignored here.
void CThirdPersonCamera::ActorCrossedPortal(CActor* actor, CPortal* portal, CActor* other)
{
    if (!actor || actor == this || actor != m_FocusActor.get() || !portal)
        return;
    if (!PortalInProgress())
    {
        m_PortalInProgress     = portal;
        m_PortalCrossingActive = 1;
        // A camera level with the portal plane, behind it or within 0.1 of it is put 4 in front,
        // so that the approach begins on the near side.
        if (portal->UnscaledLocalPosition(m_Position).z <= 0.1f)
            SetPosition(portal->UnscaledWorldPosition(vector3(0.0f, 0.0f, 4.0f)));
        m_ThroughPortalState = PORTAL_APPROACH;
        m_ThroughPortalTimer = 0.0f;
        m_ControlFlags |= CONTROL_NO_COLLISION;
        return;
    }
    // The focus actor came back before the camera crossed.
    m_PortalInProgress     = nullptr;
    m_PortalCrossingActive = 0;
    portal->RemoveActorToMonitor(this);
    if (CPortal* back = CameraCast<CPortal>(other))
        back->RemoveActorToMonitor(this);
    FocusActorJustCameBackThroughPortal();
}

// Moves the camera in two timed stages: 0.7 seconds to reach a point 5 in front of the portal,
// then 0.6 seconds to pass through it.
void CThirdPersonCamera::SetPositionWhenFocusActorThroughPortal(float dt)
{
    const CPortal* portal = PortalInProgress();
    if (!portal)
        return;
    m_ThroughPortalTimer += dt;
    const bool approach = m_ThroughPortalState == PORTAL_APPROACH;
    // The pass ends 0.4 behind the plane: a goal in front of it would never
    // cross the watching portal's plane, and the camera would not be carried.
    vector3 goal     = portal->UnscaledWorldPosition(vector3(0.0f, 0.0f, approach ? 5.0f : -0.4f));
    // The height follows the focus actor, mapped to this side, and not the portal's centre.
    goal.y           = FocusActorPosition().y + 1.0f;
    const float left = (approach ? 0.7f : 0.6f) - m_ThroughPortalTimer;
    vector3     p    = m_Position;
    const float dist = (goal - p).Length();
    // Arrival by time or by distance snaps to the goal. It also keeps the divisions below from
    // meeting a vanishing time or distance.
    if (left <= 0.001f || dist <= 3.0f * dt)
    {
        p = goal;
        if (approach)
        {
            m_ThroughPortalState = PORTAL_PASS;
            m_ThroughPortalTimer = 0.0f;
        }
    }
    else
    {
        const float least = approach ? MinSpeedUsedToCenterCamera : MinSpeedUsedToMoveCameraThroughPortal;
        // The speed is what gets the camera there on time, but at least 3: 2.8 to go with 0.7
        // seconds left gives 4, while 0.7 to go would give 1 and is raised to 3.
        float       speed = dist / left;
        speed             = speed > least ? speed : least;
        float step        = speed * dt;
        // The step is capped at the distance left, so the camera can't overshoot.
        step              = step < dist ? step : dist;
        p += (goal - p) * (step / dist);
    }
    m_ControlFlags |= CONTROL_NO_COLLISION | CONTROL_POSITION_CUT;
    AddPosition(p, 1.0f, PRIORITY_MEDIUM, 1, "Portal");
}

void CThirdPersonCamera::HandlePortalCrossed(CPortal* portal, CActor* target)
{
    if (portal)
    {
        // The look-at point is carried by the same matrix, so the view direction survives the
        // crossing. A null portal leaves it as it is.
        SetLookAtPosition(portal->m_ThroughMatrix.TransformPoint(m_LookAtPosition));
        ClearLookAtPositions();
    }
    m_PortalInProgress     = nullptr;
    m_PortalCrossingActive = 0;
    m_ControlFlags |= CONTROL_NO_COLLISION | CONTROL_POSITION_CUT | CONTROL_LOOKAT_CUT;
    ClearPositions();
    ResetFollowCoordinates(1);
    m_SettlingStart    = m_Position;
    m_SettlingTimeLeft = m_SettlingDuration;
    const float side   = x_irand(0, 1) ? 1.0f : -1.0f;
    // The spot lies 0.7 to a random side of the target and 0.8 along its z axis. Without a target
    // it equals the start, so the camera stays put.
    m_SettlingTarget   = target ? target->UnscaledWorldPosition(vector3(0.7f * side, 0.0f, 0.8f)) : m_Position;
}

void CThirdPersonCamera::AdvancePortalSettlingState(float dt)
{
    if (!(m_SettlingTimeLeft > 0.0f))
        return;
    m_SettlingTimeLeft -= dt;
    if (m_SettlingTimeLeft >= 0.0f)
    {
        // The elapsed time drives the blend: with 0.6 of 0.9 seconds left, it is evaluated at 0.3.
        const float f = FloatCosBlend(0.0f, 1.0f, m_SettlingDuration - m_SettlingTimeLeft, m_SettlingDuration);
        AddPosition(m_SettlingStart + (m_SettlingTarget - m_SettlingStart) * f, 1.0f, PRIORITY_MEDIUM, 1, "Portal");
        ResetFollowCoordinates(1);
        m_ControlFlags |= CONTROL_NO_COLLISION;
    }
    else
        ResetFollowCoordinates(1);
}

void CThirdPersonCamera::Update(float dt)
{
    // A portal that went during the crossing ends it.
    if (m_PortalCrossingActive && !PortalInProgress())
    {
        m_PortalInProgress     = nullptr;
        m_PortalCrossingActive = 0;
    }
    if (PortalInProgress())
    {
        // Positions gathered earlier are dropped, so that they don't pull against the portal's.
        ClearPositions();
        SetPositionWhenFocusActorThroughPortal(dt);
    }
    AdvancePortalSettlingState(dt);
    CBlendedCamera::Update(dt);
    if (m_ThirdPersonFlags & FLAG_RESET_FOLLOW)
    {
        DoResetFollowCoordinates();
        m_ThirdPersonFlags &= ~FLAG_RESET_FOLLOW;
    }
    // Stored last, so that until the next Update FocusActorChangeInPosition measures from the end
    // of this one.
    if (m_FocusActor)
        m_LastFocusPosition = FocusActorPosition();
}
