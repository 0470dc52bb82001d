/*
 * Flies an ambient creature between random points. Begin leashes it to the smallest region around
 * its start and enters the fly mode, whose table row leads through the thunks to the mode methods.
 * AdvanceFlyMode then either brakes during a pause or steers toward m_MeanderPoint, in both cases
 * by blending the physics velocity rather than by moving the actor. Update adds a random push to
 * that same velocity, on a counter shared by all butterflies.
 */
#include "enemies/ambient/Butterfly.h"

#include "base/CQuickVector.h"
#include "base/x_random.h"
#include "collision/BasicPhysics.h"
#include "collision/CollisionGeometry.h"
#include "collision/parts/BoxCollisionPart.h"
#include "collision/parts/CollisionPart.h"
#include "collision/parts/CylinderCollisionPart.h"
#include "collision/parts/SphereCollisionPart.h"
#include "data/GameServices.h"
#include "data/TextFileParser.h"
#include "game/level/Level.h"

#include <cmath>

namespace
{
// The share of the remaining difference closed by each call, whatever dt is: from 0 toward 1 the
// speed goes 0.3, 0.51, 0.657.
const float BUTTERFLY_BLEND_RATE        = 0.3f;
const float BUTTERFLY_VELOCITY_SNAP     = 0.001f;
const float BUTTERFLY_PAUSE_TIME        = 3.0f;
// Above zero because m_PauseTimer is also the flag that a pause is running.
const float BUTTERFLY_PAUSE_START       = 0.01f;
const float BUTTERFLY_UNLEASHED_RANGE   = 4.0f;
const float BUTTERFLY_NEAR_DISTANCE_SQ  = 25.0f;
const float BUTTERFLY_TINY_DISTANCE_SQ  = 1e-7f;
const int   BUTTERFLY_PERTURB_INTERVAL  = 5;
const float BUTTERFLY_PERTURB_ELEVATION = 1.0471976f;

void ButterflySetupFlyThunk(CActor& a) { static_cast<CButterfly&>(a).SetupFlyMode(); }
void ButterflyAdvanceFlyThunk(CActor& a, float dt) { static_cast<CButterfly&>(a).AdvanceFlyMode(dt); }
void ButterflyExitFlyThunk(CActor& a) { static_cast<CButterfly&>(a).ExitFlyMode(); }

radian3 ButterflyAngles(const CActor& a)
{
    radian3 r;
    a.GetRotations(&r);
    return r;
}

// The radius of the region's bounding sphere, or below 0 when it has none.
float ButterflyRegionRadius(CRegion& region)
{
    if (!region.m_pCollisionGeometry)
        return -1.0f;
    region.m_pCollisionGeometry->SetSphere(&region);
    return region.m_pCollisionGeometry->m_WorldSphere.Radius;
}

// The full size of a shape part on each axis. Parts a region builds for
// itself carry their dimensions, not a type's "Size".
vector3 ButterflyPartExtent(const CCollisionPart& part)
{
    // Boxes and spheres keep half sizes, which are doubled here: a radius of 2 gives an extent of
    // 4.
    switch (part.Kind())
    {
    case CCollisionPart::KIND_BOX:
        return static_cast<const CBoxCollisionPart&>(part).m_HalfExtents * 2.0f;
    case CCollisionPart::KIND_CYLINDER:
        return static_cast<const CCylinderCollisionPart&>(part).m_Size;
    case CCollisionPart::KIND_SPHERE:
        return static_cast<const CSphereCollisionPart&>(part).m_Radii * 2.0f;
    default:
        return part.m_Info.m_Size;
    }
}

// The region's full size on each axis: its first shape part's, or the
// sphere's diameter when it has no part.
vector3 ButterflyRegionExtent(CRegion& region)
{
    if (CCollisionGeometry* g = region.m_pCollisionGeometry)
    {
        for (const CCollisionPart* part : g->m_Parts)
            if (part)
                return ButterflyPartExtent(*part);
        // Begin called SetSphere on this region when it measured it, so the sphere is read here
        // without another call.
        const float d = 2.0f * g->m_WorldSphere.Radius;
        return vector3(d, d, d);
    }
    return vector3(0.0f, 0.0f, 0.0f);
}
} // namespace

int CButterfly::DoPerturb = 0;

const CActorModeInfo CButterfly::m_ModeTable[] = {
    {MODE_FLY, "Fly", &ButterflySetupFlyThunk, &ButterflyAdvanceFlyThunk, &ButterflyExitFlyThunk, 100, 0, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CButterfly::m_ModeHierarchy{m_ModeTable, nullptr};

const CProperty CButterfly::MemberProperties[] = {
    {nullptr, 0, 0, nullptr},
};

CButterfly::CButterfly() {}

CButterfly::~CButterfly() { CRegion::UnleashCreature(m_RegionLink); }

bool CButterfly::ParseProperty(CTextFileParser& parser)
{
    if (parser.GetProperty(this, MemberProperties))
        return true;
    return CActor::ParseProperty(parser);
}

void CButterfly::Setup() { CActor::Setup(); }

void CButterfly::Begin()
{
    CActor::Begin();
    // Any earlier leash is dropped first, so that Begin can run again on the same actor.
    CRegion::UnleashCreature(m_RegionLink);
    CQuickVectorN<CRegion*, 40> regions;
    if (!m_pLevel || !m_pLevel->FindRegions(regions, m_Position, nullptr, this))
        GameServices::LogWarning("Creature %s leashed to region but was not in a region", IdText());
    else
    {
        CRegion* best       = nullptr;
        float    bestRadius = 0.0f;
        // Of overlapping regions the one with the smallest sphere wins: radii 12, 5 and 8 pick the
        // 5. Null entries and regions without geometry count as -1 and are skipped.
        for (CRegion* r : regions)
        {
            const float radius = r ? ButterflyRegionRadius(*r) : -1.0f;
            if (radius < 0.0f)
                continue;
            if (!best || radius < bestRadius)
            {
                best       = r;
                bestRadius = radius;
            }
        }
        if (best)
            best->LeashCreature(m_RegionLink);
    }
    // Comes after the leash is settled, because SetupFlyMode picks the first point from the
    // leashed region.
    SetMode(MODE_FLY);
}

void CButterfly::SetupFlyMode()
{
    m_PauseTimer = 0.0f;
    SelectMeanderPosition();
}

void CButterfly::AdvanceFlyMode(float dt)
{
    if (m_PauseTimer > 0.0f)
    {
        BlendToVelocityInLocalDirection(m_Forward, BUTTERFLY_BLEND_RATE, 0.0f);
        BlendToVelocityInLocalDirection(m_Rightward, BUTTERFLY_BLEND_RATE, 0.0f);
        BlendToVelocityInLocalDirection(m_Upward, BUTTERFLY_BLEND_RATE, 0.0f);
        // Counts up from 0.01 to 3, so a pause lasts just under three seconds; then a new point is
        // chosen and flight resumes on the next update.
        m_PauseTimer += dt;
        if (m_PauseTimer > BUTTERFLY_PAUSE_TIME)
        {
            SelectMeanderPosition();
            m_PauseTimer = 0.0f;
        }
        return;
    }
    MoveToDestination(dt);
    // A squared distance, set on first use.
    static const float AT_DESTINATION_DISTANCE = 0.04f;
    if ((m_MeanderPoint - m_Position).LengthSquared() < AT_DESTINATION_DISTANCE)
        m_PauseTimer = BUTTERFLY_PAUSE_START;
}

void CButterfly::ExitFlyMode() {}

void CButterfly::SelectMeanderPosition()
{
    if (CRegion* region = m_RegionLink.m_pRegion)
    {
        // Half the extent on each side of the region's position: a size of 10 gives offsets from
        // -5 to 5.
        const vector3 half = ButterflyRegionExtent(*region) * 0.5f;
        m_MeanderPoint =
            region->m_Position + vector3(x_frand(-half.x, half.x), x_frand(-half.y, half.y), x_frand(-half.z, half.z));
        return;
    }
    m_MeanderPoint = m_Position + vector3(x_frand(-BUTTERFLY_UNLEASHED_RANGE, BUTTERFLY_UNLEASHED_RANGE),
                                          x_frand(-BUTTERFLY_UNLEASHED_RANGE, BUTTERFLY_UNLEASHED_RANGE),
                                          x_frand(-BUTTERFLY_UNLEASHED_RANGE, BUTTERFLY_UNLEASHED_RANGE));
}

void CButterfly::MoveToDestination(float dt)
{
    vector3     d        = m_MeanderPoint - m_Position;
    const float distance = d.LengthSquared();
    float       vertical = d.y;
    vector3     unit     = d;
    if (unit.LengthSquared() < BUTTERFLY_TINY_DISTANCE_SQ)
        unit = unit * 1e6f;
    const float l2 = unit.LengthSquared();
    // The climb share of the direction, from -1 to 1: an offset of (3, 4, 0) has length 5 and
    // gives 0.8. Too short an offset keeps its plain height difference and avoids a division by
    // zero.
    if (l2 >= BUTTERFLY_TINY_DISTANCE_SQ)
        vertical = unit.y / x_sqrt(l2);

    const float a        = std::fabs(TurnToFacePosition(m_MeanderPoint, dt));
    float       throttle = m_Speed;
    // Slows down while facing away from the point. At speed 1 and nearer than 5 units, more than
    // 90 degrees off gives 0.25 and more than 45 gives 0.5; farther away, more than 45 gives 0.75.
    if (distance < BUTTERFLY_NEAR_DISTANCE_SQ)
    {
        if (a > X_HALF_PI)
            throttle *= 0.25f;
        else if (a > X_PI / 4.0f)
            throttle *= 0.5f;
    }
    else if (a > X_PI / 4.0f)
        throttle *= 0.75f;

    BlendToVelocityInLocalDirection(m_Forward, BUTTERFLY_BLEND_RATE, throttle);
    // A sideways target of 0 lets the drift left by turns and random pushes die away.
    BlendToVelocityInLocalDirection(m_Rightward, BUTTERFLY_BLEND_RATE, 0.0f);
    BlendToVelocityInLocalDirection(m_Upward, BUTTERFLY_BLEND_RATE, throttle * vertical);
}

void CButterfly::BlendToVelocityInLocalDirection(const vector3& direction, float rate, float target)
{
    const vector3 w = UnscaledWorldDirection(direction);
    if (!m_pPhysics)
        AddPhysics();
    if (!m_pPhysics)
        return;
    vector3&    v    = m_pPhysics->m_Velocity;
    const float now  = v.Dot(w);
    const float diff = target - now;
    // Only the part of the velocity along w changes, which needs w to be of unit length. Within
    // 0.001 of the target that part is replaced exactly, so the blend does not creep toward it
    // forever.
    if (std::fabs(diff) < BUTTERFLY_VELOCITY_SNAP)
    {
        v -= w * now;
        v += w * target;
    }
    else
        v += w * (diff * rate);
}

float CButterfly::YAngleToPosition(float x, float z) const
{
    // The half turn makes yaw 0 face along negative z: a point straight that way gives atan2(0,
    // -1), which is pi, and adding pi makes a full turn.
    return X_PI + x_atan2(x - m_Position.x, z - m_Position.z);
}

float CButterfly::YawToPosition(float x, float z) const
{
    return x_MinAngleDiff(YAngleToPosition(x, z), ButterflyAngles(*this).yaw);
}

float CButterfly::TurnToFacePosition(const vector3& p, float dt)
{
    const float e = x_ModAngle2(YawToPosition(p.x, p.z));
    TurnAI(e, dt);
    // This is the error before the turn, which MoveToDestination uses to choose its throttle.
    return e;
}

void CButterfly::TurnAI(float angle, float dt)
{
    if (dt <= 0.0f)
        return;
    float step = m_TurnRate * dt;
    if (!(angle > 0.0f))
        step = -step;
    radian3 angles = ButterflyAngles(*this);
    // The last step is cut to the angle left so that the turn does not overshoot: at 6.28 radians
    // per second and a dt of 0.1 the step is 0.628, but an angle of 0.3 turns by 0.3.
    angles.yaw     = std::fabs(step) > std::fabs(angle) ? angles.yaw + angle : x_ModAngle(angles.yaw + step);
    SetRotations(angles);
}

void CButterfly::Update(float dt)
{
    CActor::Update(dt);
    // The count runs over all butterflies, so the push goes to whichever one makes the fifth
    // update; a lone butterfly gets it every fifth update of its own.
    if (++DoPerturb < BUTTERFLY_PERTURB_INTERVAL)
        return;
    DoPerturb             = 0;
    const float elevation = x_frand(-BUTTERFLY_PERTURB_ELEVATION, BUTTERFLY_PERTURB_ELEVATION);
    const float heading   = x_frand(0.0f, X_TWO_PI);
    // A unit vector at most 60 degrees above or below the horizon, so each push changes the
    // velocity by a length of 1.
    m_ScratchDirection =
        vector3(x_cos(elevation) * x_sin(heading), x_sin(elevation), x_cos(elevation) * x_cos(heading));
    if (!m_pPhysics)
        AddPhysics();
    if (m_pPhysics)
        m_pPhysics->m_Velocity += m_ScratchDirection;
}
