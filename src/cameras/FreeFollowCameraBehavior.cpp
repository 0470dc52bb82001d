/*
 * Keeps a third-person camera at a comfortable distance from its focus actor by moving itself as a
 * small colliding sphere. Update measures the view, eases the blend rates and the look-at point,
 * then lets DoNextPosition propose a place, adjust it for terrain and the actor's path, and move
 * there with collision. HandleCollisionToActor turns hits during the move into slides. Position
 * and look-at point are then handed to the blended camera at low priority. Settings change through
 * desired values that Update eases towards, and defaults come from one shared parameter table.
 */
#include "cameras/FreeFollowCameraBehavior.h"

#include "cameras/ThirdPersonCamera.h"
#include "collision/BasicPhysics.h"
#include "collision/Collision.h"
#include "collision/CollisionGeometry.h"
#include "collision/CollisionSubspace.h"
#include "collision/movement/CollisionResponse.h"
#include "collision/parts/CollisionPart.h"
#include "game/Game.h"
#include "game/level/Level.h"

#include <cmath>
#include <cstdio>

// Param reads these by enum index, so their order must follow the enum. The four radii must also
// stay next to each other, because they are reached as RADIUS_1 + i.
CFreeFollowCameraBehaviorParameters::CFreeFollowCameraBehaviorParameters()
    : m_Values{3.2f, 4.0f, 4.0f, 6.0f, 0.5f, 2.0f, 4.0f, 0.003f, 0.0f, 4.0f, 0.05f, -2.0f, -3.0f, 0.8f}
{
}

// Shared by the behaviours of this type. Blend values are read from it at each use, while radii
// and vertical range are copied at Initialize or when a setter asks for the default.
CFreeFollowCameraBehaviorParameters FreeFollowCamBehParameters;
// This starting value is replaced in Initialize by the camera's own collision types. Sweep reads
// it afterwards.
u32                                 kCollisionAvoidanceTypes = 0x102;

namespace
{
typedef CFreeFollowCameraBehaviorParameters P;
float                                       Param(int i) { return FreeFollowCamBehParameters.m_Values[i]; }
// Exactly -1 means the default from the table, so it cannot be given as a real radius or height.
float                                       OrDefault(float v, int i) { return v == -1.0f ? Param(i) : v; }
} // namespace

CFreeFollowCameraBehavior::CFreeFollowCameraBehavior() { Initialize(); }

CFreeFollowCameraBehavior::~CFreeFollowCameraBehavior() {}

// Current and desired values start equal, so nothing eases in on the first updates. Overrides of
// -1 mean that none is set.
void CFreeFollowCameraBehavior::Initialize()
{
    for (int i = 0; i < 4; i++)
        m_CurrentRadius[i] = m_DesiredRadius[i] = Param(P::RADIUS_1 + i);
    m_VerticalLower = m_DesiredVerticalLower = Param(P::VERTICAL_LOWER);
    m_VerticalUpper = m_DesiredVerticalUpper = Param(P::VERTICAL_UPPER);
    m_OverrideVerticalLower = m_OverrideVerticalUpper = -1.0f;
    m_FallingThreshold                                = Param(P::FALLING_THRESHOLD);
    m_RisingThreshold                                 = Param(P::RISING_THRESHOLD);
    m_VerticalBlendSpeed = m_DesiredVerticalBlendSpeed = Param(P::BASE_VERTICAL_BLEND);
    if (const CBlendedCamera* camera = Camera())
        m_DefaultLookAt = m_FinalLookAt = camera->m_LookAtPosition;
    m_TurnOnTime = m_TurnOffTime = 0.0f;

    // A colliding actor: one sphere of the camera's radius in a bound of 0.2,
    // of the camera's type so that its moves meet the world.
    m_TypeFlags |= 0x1000;
    SetCollision(fCAMERA_VIRTUAL_COLL_RADIUS + 0.05f, 0);
    // Collision stays off while the sphere, the physics and the mask are put together, and is
    // switched on near the end.
    SetCollides(false);
    if (CCollisionPart* part = m_pCollisionGeometry->AddSpherePart(0.0f, *this))
        part->SetRadius(fCAMERA_VIRTUAL_COLL_RADIUS);
    m_pCollisionGeometry->m_LocalSphere     = sphere(vector3(0.0f, 0.0f, 0.0f), fCAMERA_VIRTUAL_COLL_RADIUS + 0.05f);
    m_pCollisionGeometry->m_SphereIsCurrent = 1;
    RefreshWorldSphere();
    AddPhysics();
    m_pPhysics->SetMass(10.0f);
    m_pPhysics->m_Elasticity = 0.01f;
    kCollisionAvoidanceTypes = CBlendedCamera::CameraCollisionTypes();
    m_SolidMask              = kCollisionAvoidanceTypes;
    SetCollides(true);
    GenerateGeodesicDomePoints().reserve(1000);
}

void CFreeFollowCameraBehavior::Setup()
{
    CCameraBehavior::Setup();
    m_Cone.m_pLevel = m_pLevel;
    m_Cone.SetParameters(0.75f, 0, 3, 1);
    m_UpdateOrder = 126;
}

// Starts from where the camera already is, so that taking over causes no jump.
void CFreeFollowCameraBehavior::TurnOn()
{
    CCameraBehavior::TurnOn();
    if (const CBlendedCamera* camera = Camera())
        SetPosition(camera->m_Position);
}

// Changes the desired radii alone; AdvanceRadii brings the current ones along over the following
// updates.
void CFreeFollowCameraBehavior::SetControlRadii(float r1, float r2, float r3, float r4)
{
    const float r[4] = {r1, r2, r3, r4};
    for (int i = 0; i < 4; i++)
        m_DesiredRadius[i] = OrDefault(r[i], P::RADIUS_1 + i);
}

void CFreeFollowCameraBehavior::SetVerticalDifferenceRange(float lower, float upper)
{
    m_DesiredVerticalLower = OrDefault(lower, P::VERTICAL_LOWER);
    m_DesiredVerticalUpper = OrDefault(upper, P::VERTICAL_UPPER);
}

CActor* CFreeFollowCameraBehavior::CameraFocusActor() const
{
    const CThirdPersonCamera* third = GetThirdPersonCamera();
    return third ? third->m_FocusActor.get() : nullptr;
}

// Radii 1 and 4 do not follow the standing-actor rule in InnerRadius, so the outer limits stay put
// when the actor stops.
float CFreeFollowCameraBehavior::Radius1() const
{
    return m_CurrentRadius[0] + m_UserAdditionalRadius + m_AdditionalRadius;
}
float CFreeFollowCameraBehavior::Radius4() const
{
    return m_CurrentRadius[3] + m_UserAdditionalRadius + m_AdditionalRadius;
}

// A standing focus actor gets one wanted distance, halfway between radii 2
// and 3; a moving one the radius asked for.
float CFreeFollowCameraBehavior::InnerRadius(int index) const
{
    const float               extra = m_UserAdditionalRadius + m_AdditionalRadius;
    const CThirdPersonCamera* third = GetThirdPersonCamera();
    if (third && third->m_FocusActor)
    {
        // Height is left out, so an actor going straight up or down counts as standing. With radii
        // 2 and 3 at 4 and 6, both then return 5 plus the extra, and the band between them closes
        // to one distance.
        const vector3 moved = third->FocusActorChangeInPosition();
        if (moved.x * moved.x + moved.z * moved.z <= 0.0f)
            return m_CurrentRadius[1] + (m_CurrentRadius[2] - m_CurrentRadius[1]) * 0.5f + extra;
    }
    return m_CurrentRadius[index] + extra;
}

float CFreeFollowCameraBehavior::Radius2() const { return InnerRadius(1); }

float CFreeFollowCameraBehavior::Radius3() const { return InnerRadius(2); }

vector3 CFreeFollowCameraBehavior::PointToFollow() const
{
    const CThirdPersonCamera* third = GetThirdPersonCamera();
    if (third && third->m_FocusActor)
        return third->FocusActorPosition();
    const CBlendedCamera* camera = Camera();
    return camera ? camera->m_LookAtPosition : vector3(0.0f, 0.0f, 0.0f);
}

// The normal height is the middle of the vertical range above the point followed: a range of 1 to
// 2 over y = 0 gives 1.5.
float CFreeFollowCameraBehavior::DesiredYCoordinate(float y) const
{
    if (m_HaltVertical)
        return m_Position.y + m_AppliedUserYOffset;
    return y + (m_VerticalLower + m_VerticalUpper) * 0.5f + m_AppliedUserYOffset;
}

// Works out distance and height separately. Between radii 2 and 3 the camera keeps its distance
// with a rate of 0. Outside that band it is drawn to the nearer edge, faster the further out it
// is. With radii 2, 4, 6 and 8, a distance of 3 or 7 gives half the top rate, heading for 4 or 6.
vector3 CFreeFollowCameraBehavior::CalculateDesiredPosition(float dt)
{
    const vector3 f = PointToFollow();
    vector3       h(m_Position.x - f.x, 0.0f, m_Position.z - f.z);
    const float   d = h.Length();
    // Directly above or below the point there is no direction to keep, so a fixed one is used,
    // which also avoids a division by 0.
    if (d == 0.0f)
        return f + vector3(0.0f, 0.0f, 1.0f);
    const float r1 = Radius1(), r2 = Radius2(), r3 = Radius3(), r4 = Radius4();
    const float wanted = d < r2 ? r2 : d < r3 ? d : r3;
    const float top    = Param(P::MAX_HORIZONTAL_BLEND);
    float       rate;
    // Inside radius 1 the rate is the full 1, above the table's top rate, to get the camera out of
    // the actor quickly.
    if (d < r1)
        rate = 1.0f;
    else if (d < r2)
        rate = LineValueAtGivenX(r1, top, r2, 0.0f, d);
    else if (d <= r3)
        rate = 0.0f;
    else if (d < r4)
        rate = LineValueAtGivenX(r3, 0.0f, r4, top, d);
    else
        rate = top;
    const vector3 place = f + h * (wanted / d);
    const int     n     = CameraBlendFrames(dt);
    vector3       result =
        LinearVector3Blend(vector3(m_Position.x, 0.0f, m_Position.z), vector3(place.x, 0.0f, place.z), rate, n);
    // Height was left at 0 in the horizontal blend and is filled in here with its own speed, so
    // jumps and falls can be followed at a different pace.
    FloatBlend(m_Position.y, DesiredYCoordinate(f.y), result.y, m_VerticalBlendSpeed, n);
    return result;
}

// dy is the camera's height above the point followed. Between the two thresholds the base rate
// holds; past either one the rate changes linearly until the matching difference is reached, then
// stays there. Close to the actor it is 0.1, and for an actor slower than about 0.1 it is the base
// rate.
float CFreeFollowCameraBehavior::DesiredPositionVerticalBlendSpeed(float dy) const
{
    if (m_HorizontalLookDistance < Radius2())
        return 0.1f;
    const CActor* focus = CameraFocusActor();
    if (!focus || !focus->m_pPhysics || focus->m_pPhysics->m_Velocity.Dot(focus->m_pPhysics->m_Velocity) <= 0.01f)
        return Param(P::BASE_VERTICAL_BLEND);
    if (dy > m_RisingThreshold)
        return dy < Param(P::RISING_DIFFERENCE)
                   ? LineValueAtGivenX(m_RisingThreshold, Param(P::BASE_VERTICAL_BLEND), Param(P::RISING_DIFFERENCE),
                                       Param(P::RISING_BLEND), dy)
                   : Param(P::RISING_BLEND);
    if (dy < m_FallingThreshold)
        return dy <= Param(P::FALLING_DIFFERENCE)
                   ? Param(P::FALLING_BLEND)
                   : LineValueAtGivenX(m_FallingThreshold, Param(P::BASE_VERTICAL_BLEND), Param(P::FALLING_DIFFERENCE),
                                       Param(P::FALLING_BLEND), dy);
    return Param(P::BASE_VERTICAL_BLEND);
}

void CFreeFollowCameraBehavior::AdvanceRadii()
{
    for (int i = 0; i < 4; i++)
        FloatBlend(m_CurrentRadius[i], m_DesiredRadius[i], m_CurrentRadius[i], 0.1f, 1);
}

// An override other than -1 takes precedence over the desired value, which is kept and returns
// when the override is cleared.
void CFreeFollowCameraBehavior::AdvanceVerticalDifferenceRangeExtents()
{
    FloatBlend(m_VerticalLower, m_OverrideVerticalLower != -1.0f ? m_OverrideVerticalLower : m_DesiredVerticalLower,
               m_VerticalLower, 0.1f, 1);
    FloatBlend(m_VerticalUpper, m_OverrideVerticalUpper != -1.0f ? m_OverrideVerticalUpper : m_DesiredVerticalUpper,
               m_VerticalUpper, 0.1f, 1);
}

// Returns true when something blocks the sphere on its way. The stop position is written on a hit
// only, so callers must not read it otherwise. Without a level nothing blocks.
bool CFreeFollowCameraBehavior::Sweep(const vector3& start, const vector3& move, float radius, vector3* stop,
                                      const CActor* ignored, const CCollisionSubspace* subspace) const
{
    if (!m_pLevel)
        return false;
    CCollision c;
    if (!m_pLevel->FindClosestBlockingCollisionFromSphere(c, ignored, int(kCollisionAvoidanceTypes), start, move,
                                                          radius, 0, 0, 0, subspace, 10.0f))
        return false;
    if (stop)
        *stop = c.SourcePosition();
    return true;
}

// Sidesteps when the actor walks towards the camera. k is 1 when it heads straight at the camera
// and 0 when it walks across or away. With the camera along +z and the actor walking that way, the
// push is 0.1 along x, at right angles to the line between them.
vector3 CFreeFollowCameraBehavior::GetOutOfFocusActorsWay() const
{
    const CActor* focus = CameraFocusActor();
    if (!focus || !focus->m_pPhysics)
        return vector3(0.0f, 0.0f, 0.0f);
    vector3 v = focus->m_pPhysics->m_Velocity;
    v.y       = 0.0f;
    if (!(v.Length() > 0.001f))
        return vector3(0.0f, 0.0f, 0.0f);
    CameraNormalize(v);
    vector3 u = m_Position - focus->m_Position;
    if (!CameraNormalize(u))
        return vector3(0.0f, 0.0f, 0.0f);
    float k = u.Dot(v);
    k       = k > 0.0f ? k : 0.0f;
    vector3 push(-u.z * 0.1f * k, 0.0f, u.x * 0.1f * k);
    // The sign is chosen from the side of the actor's facing on which the camera lies.
    if (focus->YawTo(focus->m_Position + u) > 0.0f)
        push = push * -1.0f;
    return push;
}

// Chooses between travelling to a resolved spot and the normal follow position, adds the
// corrections, and then moves. A return before the end leaves the camera where it is for this
// update.
void CFreeFollowCameraBehavior::DoNextPosition(float dt)
{
    vector3         candidate = m_Position;
    CActor*         focus     = CameraFocusActor();
    CBlendedCamera* camera    = Camera();

    if (m_OccludedTime > fMAX_OCCLUSION_TIME_ALLOWED)
    {
        const vector3 target = NewBruteForceOcclusionResolution();
        // A zero vector stands for no place found. The occluded time is not reset then, so the
        // search is repeated at the next update.
        if (target.x == 0.0f && target.y == 0.0f && target.z == 0.0f)
            return;
        m_TravelTarget   = target;
        // The time allowed matches 5 units per second, so 10 units take 2 seconds.
        m_TravelTimeLeft = m_TravelTimeTotal = (target - m_Position).Length() / 5.0f;
        m_OccludedTime                       = 0.0f;
    }
    if (m_TravelTimeLeft > 0.0f)
    {
        m_TravelTimeLeft -= dt;
        const float done = m_TravelTimeTotal > 0.0f ? 1.0f - m_TravelTimeLeft / m_TravelTimeTotal : 1.0f;
        // The share is taken of the distance still left from the current position, so halfway
        // through the time half of the remainder is covered, and at the end the whole of it.
        candidate        = m_Position + (m_TravelTarget - m_Position) * done;
        if ((m_TravelTarget - m_Position).Length() < 0.005f)
            m_TravelTimeLeft = 0.0f;
    }
    else
        candidate = CalculateDesiredPosition(dt);

    if (camera && camera->Collides() && focus)
    {
        vector3 hint(0.0f, 0.0f, 0.0f);
        if (CalculateTerrainAvoidanceHintVector(hint, candidate, dt))
            candidate += hint;
    }
    candidate += GetOutOfFocusActorsWay();
    candidate += m_PositionOffset;
    const vector3 delta = candidate - m_Position;

    // Never move where the focus actor cannot see.
    if (Collides() && !(m_TravelTimeLeft > 0.0f) && focus)
    {
        // Sweeps from the actor's target to the new place, ignoring the actor itself. A travel in
        // progress skips this, as it may have to pass behind things to get clear.
        const vector3 from = CameraTarget(focus);
        if (Sweep(from, m_Position + delta - from, 0.1f, nullptr, focus))
            return;
    }
    m_Movement += delta;
    // Must be set before Move, because the collision handler compares its slide with this
    // movement.
    m_LastMovement = delta;
    CCollisionSubspace subspace;
    Move(subspace);
}

vector3 CFreeFollowCameraBehavior::CameraTarget(const CActor* focus) const
{
    const CThirdPersonCamera* third = GetThirdPersonCamera();
    return third ? third->FocusActorPosition() : focus->m_Position;
}

// Removes the part of the bounce along the surface normal, which leaves a slide: (1, 0.5, 0) on a
// floor with normal (0, 1, 0) becomes (1, 0, 0). A slide that runs against the intended movement
// stops the move instead, which keeps the camera from being thrown backwards.
void CFreeFollowCameraBehavior::HandleCollisionToActor(CActor& other, CCollision& c, CCollisionResponse& response)
{
    CCameraBehavior::HandleCollisionToActor(other, c, response);
    const vector3 bounced = c.BouncedMovement();
    const vector3 n       = c.m_Contact.m_Normal;
    const vector3 slide   = bounced - n * bounced.Dot(n);
    if (slide.Dot(m_LastMovement) < 0.0f)
    {
        response.m_NewMovement.Zero();
        response.m_KeepMoving = 0;
    }
    else
        response.m_NewMovement = slide;
    response.m_UseNewMovement = 1;
    m_CollisionCount++;
    if (m_DebugDrawing && g_Game)
    {
        char line[64];
        std::snprintf(line, sizeof line, "FF Collisions : %d", m_CollisionCount);
        g_Game->DisplaySW(line, 0.0f, this);
    }
}

// The travel target and the occlusion time belong to the place before the portal, so both are
// dropped.
void CFreeFollowCameraBehavior::HandlePortalCrossed(CPortal* portal, CActor* target)
{
    CCameraBehavior::HandlePortalCrossed(portal, target);
    m_OccludedTime   = 0.0f;
    m_TravelTimeLeft = 0.0f;
}

// Sets how quickly the look-at height follows the actor. Near the top or bottom of the screen the
// rate jumps up: at 1.2 the formula gives about 1.04, at -0.9 about 0.33, and a higher rate
// already wanted is kept. It then holds until the actor has spent a second without vertical speed,
// after which the slow 0.01 returns.
void CFreeFollowCameraBehavior::UpdateLookatYBlend(float dt)
{
    const CActor*         focus  = CameraFocusActor();
    const CBlendedCamera* camera = Camera();
    if (!focus || !camera)
        m_DesiredLookAtYBlendRate = 0.5f;
    else
    {
        float sy = 0.0f;
        camera->NormalizedScreenCoordinates(CameraTarget(focus), nullptr, &sy);
        if (sy >= 1.0f || sy <= -0.9f)
        {
            const float s4            = 0.5f * sy * sy * sy * sy;
            m_DesiredLookAtYBlendRate = m_DesiredLookAtYBlendRate > s4 ? m_DesiredLookAtYBlendRate : s4;
            m_LookAtHoldTimer         = 1.0f;
        }
        else if (m_LookAtHoldTimer > 0.0f)
        {
            const float vy = focus->m_pPhysics ? focus->m_pPhysics->m_Velocity.y : 0.0f;
            if (std::fabs(vy) < 0.001f)
                m_LookAtHoldTimer -= dt;
        }
        else
            m_DesiredLookAtYBlendRate = 0.01f;
    }
    if (m_LookAtYBlendOverride > 0.0f)
        m_DesiredLookAtYBlendRate = m_LookAtYBlendOverride;
    FloatBlend(m_LookAtYBlendRate, m_DesiredLookAtYBlendRate, m_LookAtYBlendRate, 0.03f, 1);
    // The formula can ask for more than 1, so the rate is held to the range of a blend.
    m_LookAtYBlendRate = m_LookAtYBlendRate < 0.0f ? 0.0f : m_LookAtYBlendRate > 1.0f ? 1.0f : m_LookAtYBlendRate;
}

// Follows the actor at once in x and z, and eases y alone, which keeps jumps from shaking the
// view. When the camera's look-at cut flag is set, y is taken at once too.
void CFreeFollowCameraBehavior::CalculateCurrentDefaultLookatPosition()
{
    CThirdPersonCamera*   third  = GetThirdPersonCamera();
    const CBlendedCamera* camera = Camera();
    vector3               p      = m_DefaultLookAt;
    if (third && third->m_FocusActor)
        p = third->FocusActorTrackingPosition();
    else if (camera)
        p = camera->m_LookAtPosition;
    if (!(camera && (camera->m_ControlFlags & CBlendedCamera::CONTROL_LOOKAT_CUT)))
        FloatBlend(m_DefaultLookAt.y, p.y, p.y, m_LookAtYBlendRate, 1);
    m_DefaultLookAt = p;
}

// If the camera's move carried it past the look-at point while the actor is still in front, the
// view would swing round. The look-at position the camera already has is used instead.
void CFreeFollowCameraBehavior::AdjustLookatToAvoidCameraFlip()
{
    const CActor*         focus  = CameraFocusActor();
    const CBlendedCamera* camera = Camera();
    if (!focus || !camera)
        return;
    if ((m_FinalLookAt - m_Position).Dot(m_HorizontalLookDelta) < 0.0f &&
        (CameraTarget(focus) - m_Position).Dot(m_HorizontalLookDelta) > 0.0f)
        m_FinalLookAt = camera->m_LookAtPosition;
}

void CFreeFollowCameraBehavior::Update(float dt)
{
    CBlendedCamera*     camera = Camera();
    CThirdPersonCamera* third  = GetThirdPersonCamera();
    // Measured before the move on purpose: the vertical blend speed needs the distance, and
    // AdjustLookatToAvoidCameraFlip needs the old view direction.
    m_LookDelta                = (camera ? camera->m_LookAtPosition : m_Position) - m_Position;
    m_HorizontalLookDelta      = vector3(m_LookDelta.x, 0.0f, m_LookDelta.z);
    m_HorizontalLookDistance   = m_HorizontalLookDelta.Length();
    SetCollides(camera && camera->Collides());
    // Paired with the disabling call further down, so the occlusion checks and the move run
    // between them. An early return in between would leave the flags enabled.
    EnableNoCameraCollisionFaceFlags();
    CCameraBehavior::Update(dt);

    FloatBlend(m_VerticalBlendSpeed, DesiredPositionVerticalBlendSpeed(m_Position.y - PointToFollow().y),
               m_VerticalBlendSpeed, 0.1f, 1);
    UpdateLookatYBlend(dt);
    CalculateCurrentDefaultLookatPosition();
    m_FinalLookAt = m_DefaultLookAt;

    if (third && (third->m_ThirdPersonFlags & CThirdPersonCamera::FLAG_FOLLOW))
    {
        if (dt != 0.0f)
            UpdateOcclusion(dt);
        // With no weight the camera is not moved, yet radii and range keep easing and the position
        // is still submitted.
        if (Strength() * m_Attenuation != 0.0f)
        {
            m_CollisionCount = 0;
            DoNextPosition(dt);
        }
        AdvanceRadii();
        AdvanceVerticalDifferenceRangeExtents();
        AddPositionToCamera(m_Position, CBlendedCamera::PRIORITY_LOW, 0, "FFollow");
    }

    DisableNoCameraCollisionFaceFlags();
    // The offset eases towards the impulse, which is then cleared, so a lasting push has to be
    // given anew for each update. The new offset is used by the next DoNextPosition.
    m_PositionOffset = LinearVector3Blend(m_PositionOffset, m_PositionImpulse, 0.1f, 1);
    m_PositionImpulse.Zero();
    AdjustLookatToAvoidCameraFlip();
    if (camera)
        camera->AddLookAtPosition(m_FinalLookAt, 1.0f, CBlendedCamera::PRIORITY_LOW, 0, "FFollow(Ave)");
    // An override lasts for one update and must be set again to continue.
    m_LookAtYBlendOverride = 0.0f;
}
