/*
 * Moves a point round a circle about the behaviour and feeds it to the blended camera, as the
 * camera's place or, with m_LookAtTarget, as what it looks at. TurnOn seeds m_CirclePosition, and
 * Update then reads its yaw back, picks a desired yaw near the tracked target, turns towards it at
 * a limited speed and rebuilds the point from the new yaw. The point itself is thus the only
 * record of the current angle. The two free functions at the top are shared with other behaviours.
 */
#include "cameras/CameraCircleBehavior.h"

#include "cameras/CosineInterpolation.h"
#include "cameras/ThirdPersonCamera.h"
#include "data/TextFileParser.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const CProperty        CCameraCircleBehavior::MemberProperties[] = {
           {"c_pv", CProperty::TYPE_FLOAT, int(offsetof(CCameraCircleBehavior, m_VerticalOffset)), nullptr},
           {"c_yl", CProperty::TYPE_BOOL, int(offsetof(CCameraCircleBehavior, m_KeepHeight)), nullptr},
           {"c_my", CProperty::TYPE_FLOAT, int(offsetof(CCameraCircleBehavior, m_YawLimit)), nullptr},
           {"c_ar", CProperty::TYPE_FLOAT, int(offsetof(CCameraCircleBehavior, m_AddedRadius)), nullptr},
           {"c_mr", CProperty::TYPE_FLOAT, int(offsetof(CCameraCircleBehavior, m_MinimumRadius)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

namespace
{
const float kDegreesToRadians = 0.017453292f;
float       Abs(float v) { return v < 0.0f ? -v : v; }
} // namespace

void CameraBehaviorReleaseCollision(CCameraBehavior& behavior)
{
    CBlendedCamera* camera = behavior.Camera();
    if (camera && behavior.m_Collision == 0 && !behavior.IsTurningOff())
        camera->m_ControlFlags |= CBlendedCamera::CONTROL_NO_COLLISION;
}

// A true result guarantees a camera, which is why callers may use Camera() without testing it
// again.
bool CameraBehaviorIsActive(const CCameraBehavior& behavior)
{
    return behavior.Camera() && behavior.Strength() * behavior.m_Attenuation > 0.0f;
}

// ---------------------------------------------------------------- circle

void CCameraCircleBehavior::Initialize()
{
    m_KeepHeight     = 0;
    m_VerticalOffset = m_YawLimit = m_AddedRadius = m_MinimumRadius = 0.0f;
    m_CirclePosition                                                = vector3(0.0f, 0.0f, 0.0f);
    m_UserControl                                                   = 1;
}

void CCameraCircleBehavior::Setup()
{
    CCameraBehavior::Setup();
    m_UpdateOrder = 126;
}

bool CCameraCircleBehavior::ParseProperty(CTextFileParser& parser)
{
    // This class's own names are tried first; the base class sees only what they did not match.
    return parser.GetProperty(this, MemberProperties) || CCameraBehavior::ParseProperty(parser);
}

// The X scale gives the radius only while m_AddedRadius is not above 0, and m_MinimumRadius is
// ignored then. Otherwise the radius follows the look-at point: with it 5 away and m_AddedRadius 2
// the result is 7, or 8 if m_MinimumRadius is 8. The distance includes height.
float CCameraCircleBehavior::Radius() const
{
    float r = 0.5f * m_Scale.x;
    if (m_AddedRadius > 0.0f)
    {
        if (const CBlendedCamera* camera = Camera())
            r = m_AddedRadius + (camera->m_LookAtPosition - m_Position).Length();
        return r > m_MinimumRadius ? r : m_MinimumRadius;
    }
    return r;
}

// The inverse of PositionBasedOnYaw, and the signs in both must change together. Yaw 0 lies on the
// -Z side of the centre and a quarter turn on the -X side.
float CCameraCircleBehavior::YawFromPosition(const vector3& p) const
{
    return -x_atan2(p.x - m_Position.x, -(p.z - m_Position.z));
}

vector3 CCameraCircleBehavior::PositionBasedOnYaw(float yaw) const
{
    const float y = x_ModAngle(yaw);
    const float r = Radius();
    float       h = m_Position.y;
    // Height comes from the focus actor, or failing that the look-at point. With neither, the
    // behaviour's own height is used and m_VerticalOffset is not added.
    if (!m_KeepHeight)
    {
        const CThirdPersonCamera* third  = GetThirdPersonCamera();
        const CBlendedCamera*     camera = Camera();
        if (third && third->m_FocusActor)
            h = third->FocusActorPosition().y + m_VerticalOffset;
        else if (camera)
            h = camera->m_LookAtPosition.y + m_VerticalOffset;
    }
    return vector3(m_Position.x - r * x_sin(y), h, m_Position.z - r * x_cos(y));
}

float CCameraCircleBehavior::MinYawOffset() const
{
    const CBlendedCamera* camera = Camera();
    if (m_LookAtTarget || !camera)
        return 0.0f;
    const float dx = camera->m_LookAtPosition.x - m_Position.x;
    const float dz = camera->m_LookAtPosition.z - m_Position.z;
    const float e  = Abs(Radius() - x_sqrt(dx * dx + dz * dz));
    const float l  = m_AddedRadius < 5.0f ? m_AddedRadius : 5.0f;
    // This also guards the division below: with m_AddedRadius at 0, l is 0 and the function leaves
    // here.
    if (e >= l)
        return 0.0f;
    float t = 1.0f - e / l;
    t       = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
    return (m_YawLimit < 0.5235988f ? m_YawLimit : 0.5235988f) * t * t;
}

// Leaves the current yaw alone while it is within m_YawLimit of the target's yaw, and otherwise
// returns the nearer edge of that range. With a limit of 30 degrees, a target at 90 and the circle
// point at 40, the difference is 50, so the answer is 60. The result may fall outside one turn's
// range; CalculateCurrentPosition wraps it.
float CCameraCircleBehavior::CurrentlyDesiredYaw() const
{
    const CThirdPersonCamera* third  = GetThirdPersonCamera();
    const CBlendedCamera*     camera = Camera();
    vector3                   target = m_Position;
    if (third && third->m_FocusActor)
        target = third->FocusActorPosition();
    else if (camera)
        target = camera->m_LookAtPosition;
    const float yt  = YawFromPosition(target);
    const float yc  = YawFromPosition(m_CirclePosition);
    const float m   = MinYawOffset();
    const float big = m_YawLimit * kDegreesToRadians;
    const float d   = x_ModAngle2(yt - yc);
    if (Abs(d) > big)
        return d > 0.0f ? yt - big : yt + big;
    if (Abs(d) < m)
        return d >= 0.0f ? yt - m : yt + m;
    return yc;
}

void CCameraCircleBehavior::CalculateCurrentPosition(float dt)
{
    const CThirdPersonCamera* third = GetThirdPersonCamera();
    // Without a focus actor the point stays where it was, although CurrentlyDesiredYaw could fall
    // back on the look-at point.
    if (!third || !third->m_FocusActor)
        return;
    const float y0    = x_ModAngle2(YawFromPosition(m_CirclePosition));
    const float t     = x_ModAngle2(CurrentlyDesiredYaw());
    const float d     = x_ModAngle2(t - y0);
    // A quarter turn per second, eased down inside the last 15 degrees. With 3.75 degrees left, a
    // quarter of that span, FloatCosBlend gives 0.5 and the speed halves to 45 degrees per second.
    float       speed = 1.5707964f;
    if (Abs(d) < 0.2617994f)
        speed *= FloatCosBlend(0.0f, 1.0f, Abs(d), 0.2617994f);
    float yaw = t;
    // High priority skips the speed limit: yaw stays at the target and the camera cuts there.
    // Otherwise the turn is limited, and a remainder smaller than one step lands on the target
    // without overshooting.
    if (m_HighPriority)
    {
        if (CBlendedCamera* camera = Camera())
            camera->m_ControlFlags |= CBlendedCamera::CONTROL_POSITION_CUT;
    }
    else if (Abs(d) >= speed * dt)
        yaw = d > 0.0f ? y0 + speed * dt : y0 - speed * dt;
    // Rebuilt even when the yaw has not changed, since the radius and height may have moved with
    // the target.
    m_CirclePosition = PositionBasedOnYaw(yaw);
}

void CCameraCircleBehavior::TurnOn()
{
    CCameraBehavior::TurnOn();
    // Starting from the camera's present bearing avoids a swing round the circle on entry. Without
    // a camera the point still needs a place on the circle, because later updates read their
    // starting yaw from it.
    if (const CBlendedCamera* camera = Camera())
        m_CirclePosition = PositionBasedOnYaw(YawFromPosition(camera->m_Position));
    else
        m_CirclePosition = m_Position + WorldDirection(vector3(0.0f, 0.0f, 1.0f)).GetNormalized() * Radius();
}

void CCameraCircleBehavior::Update(float dt)
{
    CCameraBehavior::Update(dt);
    if (!CameraBehaviorIsActive(*this))
        return;
    CalculateCurrentPosition(dt);
    CBlendedCamera* camera = Camera();
    const float     weight = Strength() * m_Attenuation;
    if (m_LookAtTarget)
    {
        camera->AddLookAtPosition(m_CirclePosition, weight, CBlendedCamera::PRIORITY_MEDIUM, 1, "Circle");
        if (ShouldGenerateSuggestedPosition())
            camera->AddPosition(SuggestedPosition(), weight, CBlendedCamera::PRIORITY_MEDIUM, 1, "Circle");
    }
    else
        AddPositionToCamera(m_CirclePosition,
                            m_HighPriority ? CBlendedCamera::PRIORITY_CRITICAL : CBlendedCamera::PRIORITY_HIGH, 1,
                            "Circle");
    CameraBehaviorReleaseCollision(*this);
}
