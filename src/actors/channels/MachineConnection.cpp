/*
 * Moves a driven actor after its driver by one of several mechanical rules, picked by the
 * connection's type. ConnectMachineParts records how the two stand at that moment, and Apply works
 * out the driven actor's place from the driver's present one. A rod linkage takes three actors and
 * two connections: wheel to rod, which takes no action itself, and rod to second wheel or piston,
 * whose Apply does the work. It moves the end part first, then turns and shifts the rod between
 * the two pins.
 */
#include "actors/channels/MachineConnection.h"

#include "actors/Actor.h"
#include "collision/ActorMover.h"
#include "data/GameServices.h"

CMachineConnection::HotPointSource CMachineConnection::m_HotPointSource     = nullptr;
bool                               CMachineConnection::m_WheelWarningGiven  = false;
bool                               CMachineConnection::m_PistonWarningGiven = false;

namespace
{
// Rod lengths within 1 % of the wheel centres' distance run the aligned rule.
constexpr float kAlignedLow  = 0.9801f;
// Both bounds are squares, of 0.99 and 1.01, because they are compared with a ratio of squared
// lengths.
constexpr float kAlignedHigh = 1.0201f;
constexpr float kTinyLength2 = 0.01f;

struct HotPoint
{
    matrix4 world;
    int     bone;
};

// A negative index means no hot point. On false the matrix may be unset, so callers must test the
// result first.
bool GetHotPoint(const CActor& actor, signed char index, HotPoint& out)
{
    out.bone = -1;
    return index >= 0 && CMachineConnection::m_HotPointSource &&
           CMachineConnection::m_HotPointSource(actor, index, out.world, out.bone);
}

quaternion ActorRotation(const CActor& a)
{
    const CActor::CRotation& r = a.m_Rotation;
    return r.m_UsesQuaternion ? r.m_Quaternion : quaternion(r.m_Angles);
}

// The driver's reference orientation: the hot point's when it hangs on a
// bone of at least minimumBone, else the driver's rotation.
quaternion Reference(const CActor& driver, signed char hotPoint, int minimumBone)
{
    HotPoint hp;
    if (GetHotPoint(driver, hotPoint, hp) && hp.bone >= minimumBone)
    {
        quaternion q(hp.world);
        return q;
    }
    return ActorRotation(driver);
}

// r = a (x) inverse(b), as the same rotation with b's scalar negated.
quaternion Relative(const quaternion& a, const quaternion& b) { return a * quaternion(b.x, b.y, b.z, -b.w); }

// Turns the actor about one of its own axes.
void TurnAbout(CActor& actor, const vector3& axis, float radians)
{
    quaternion d;
    d.SetAxisAngle(axis, radians);
    actor.SetRotation(ActorRotation(actor) * d);
}

vector3 FlatXZ(const vector3& v) { return vector3(v.x, 0.0f, v.z); }
} // namespace

CMachineConnection::CMachineConnection()
    : m_Type(0), m_Offset(0.0f, 0.0f, 0.0f), m_RelativeRotation(0.0f, 0.0f, 0.0f, 1.0f), m_DriverHotPoint(-1),
      m_DrivenHotPoint(-1), m_ConnectOffset(0.0f, 0.0f, 0.0f), m_RodLength(0.0f)
{
}

vector3 CMachineConnection::SourceConnectPoint() const
{
    HotPoint hp;
    if (m_DriverHotPoint >= 0 && GetHotPoint(*m_Driver, m_DriverHotPoint, hp))
        return hp.world.GetTranslation();
    return m_Driver->WorldPosition(m_ConnectOffset);
}

// Reads the same m_ConnectOffset as SourceConnectPoint, but in the driven actor's space; which
// side it belongs to depends on which hot point was left out.
vector3 CMachineConnection::TargetConnectPoint() const
{
    HotPoint hp;
    if (m_DrivenHotPoint >= 0 && GetHotPoint(*m_Driven, m_DrivenHotPoint, hp))
        return hp.world.GetTranslation();
    return m_Driven->WorldPosition(m_ConnectOffset);
}

void CMachineConnection::ConnectMachineParts(CActor& driver, CActor& driven, signed char driverHotPoint,
                                             signed char drivenHotPoint, ConnectionType type)
{
    // An actor that already has a driver keeps it, and no connection is made.
    if (driven.DrivingMachinePart())
        return;
    CMachineConnection* c = new CMachineConnection;
    c->m_Type             = type;
    c->m_Offset           = driver.LocalPosition(driven.m_Position);
    c->m_DriverHotPoint   = driverHotPoint;
    c->m_DrivenHotPoint   = drivenHotPoint;

    HotPoint hp;
    // Stores driven times inverse of reference, so that the weld's relative times reference gives
    // back the driven rotation. With a hot point on the driven side alone it stays identity, as
    // the weld then copies the driver's angles.
    if (driverHotPoint < 0 && drivenHotPoint < 0)
        c->m_RelativeRotation = Relative(ActorRotation(driven), ActorRotation(driver));
    else if (driverHotPoint >= 0 && GetHotPoint(driver, driverHotPoint, hp) && hp.bone >= 0)
        c->m_RelativeRotation = Relative(ActorRotation(driven), quaternion(hp.world));

    // Set before the connect points below, which read both actors.
    c->m_Driven = &driven;
    c->m_Driver = &driver;
    driver.AddDrivenMachinePart(c);
    driven.SetDrivingMachinePart(&driver);

    // With one hot point given, the other side stores that point in its own space, so the two
    // connect points coincide now.
    if (driverHotPoint < 0)
        c->m_ConnectOffset = driver.LocalPosition(c->TargetConnectPoint());
    if (drivenHotPoint < 0)
        c->m_ConnectOffset = driven.LocalPosition(c->SourceConnectPoint());
}

void CMachineConnection::Apply()
{
    CActor* driver = m_Driver;
    CActor* driven = m_Driven;
    if (!driver || !driven)
        return;
    switch (m_Type)
    {
    case WELD:
        ApplyWeldConnection();
        break;
    case SLIDE:
        driven->m_Movement = driver->WorldPosition(m_Offset) - driven->m_Position;
        CActorMover::MoveByMovement(*driven);
        break;
    case WHEEL_TO_ROD_TO_WHEEL:
        ApplyWheelToRodToWheelConnection();
        break;
    case WHEEL_TO_ROD_TO_PISTON:
        ApplyWheelToRodToPistonConnection();
        break;
    default:
        break;
    }
}

void CMachineConnection::ApplyWeldConnection()
{
    CActor&    driver      = *m_Driver;
    CActor&    driven      = *m_Driven;
    bool       hasDriverHP = m_DriverHotPoint >= 0, hasDrivenHP = m_DrivenHotPoint >= 0;
    quaternion reference = Reference(driver, m_DriverHotPoint, 1);
    vector3    p;
    HotPoint   driverHP, drivenHP;

    if (!hasDriverHP && !hasDrivenHP)
    {
        p = driver.WorldPosition(m_Offset);
        driven.SetRotation(m_RelativeRotation * reference);
    }
    else if (hasDriverHP && hasDrivenHP)
    {
        // Tested before the rotation, so that without the driver's hot point the driven actor is
        // left as it was.
        if (!GetHotPoint(driver, m_DriverHotPoint, driverHP))
            return;
        driven.SetRotation(m_RelativeRotation * reference);
        vector3 drivenPoint =
            GetHotPoint(driven, m_DrivenHotPoint, drivenHP) ? drivenHP.world.GetTranslation() : driven.m_Position;
        // Sets the driven origin back from its hot point: with the driver's point at x 10 and the
        // driven one 2 beyond its origin, the origin goes to 8.
        p = driverHP.world.GetTranslation() - driven.WorldDirection(driven.LocalPosition(drivenPoint));
    }
    else if (hasDrivenHP)
    {
        // Turned first, so that the hot point is placed as it will stand.
        radian3 angles;
        driver.GetRotations(&angles);
        driven.SetRotations(angles);
        vector3 drivenPoint =
            GetHotPoint(driven, m_DrivenHotPoint, drivenHP) ? drivenHP.world.GetTranslation() : driven.m_Position;
        p = driver.m_Position - driven.WorldDirection(driven.LocalPosition(drivenPoint));
    }
    else
    {
        if (!GetHotPoint(driver, m_DriverHotPoint, driverHP))
            return;
        driven.SetRotation(m_RelativeRotation * reference);
        p = driverHP.world.GetTranslation();
    }
    CActorMover::MoveBy(driven, p - driven.m_Position);
}

bool CMachineConnection::FindLinkage(CActor*& wheel, CMachineConnection*& c1, CMachineConnection*& c2,
                                     const char* warning, bool& warned) const
{
    // This connection runs from the rod to the end part, so the rod is the driver here and the
    // first wheel is the rod's own driver.
    CActor* rod = m_Driver;
    wheel       = rod->DrivingMachinePart();
    c1          = wheel ? wheel->FindMachineConnection(rod) : nullptr;
    c2          = rod->FindMachineConnection(m_Driven);
    if (wheel && c1 && c1->m_Type == ROD_END_ON_WHEEL && c2)
        return true;
    if (!warned)
        GameServices::LogWarning("%s", warning);
    warned = true;
    return false;
}

// Points the rod from the crank pin at the pin of c2's driven actor, then
// moves the rod's wheel-side end onto the crank pin.
void CMachineConnection::PlaceRod(CActor& rod, const CMachineConnection& c1, const CMachineConnection& c2,
                                  const vector3& crankPin)
{
    // Only y and z count: a target along the rod's local -z gives an arc tangent of pi and no
    // turn, one along +y gives a quarter turn.
    vector3 d = rod.LocalDirection(c2.TargetConnectPoint() - crankPin);
    TurnAbout(rod, CActor::m_XAxis, x_ModAngle2(X_PI - x_atan2(d.y, d.z)));
    // Turning shifts the rod's end, so its position is read again afterwards.
    CActorMover::MoveBy(rod, crankPin - c1.TargetConnectPoint());
}

void CMachineConnection::ApplyWheelToRodToWheelConnection()
{
    CActor*             w1;
    CMachineConnection *c1, *c2;
    if (!FindLinkage(w1, c1, c2, "Wheel->rod->wheel connection is not set up correctly", m_WheelWarningGiven))
        return;
    CActor& rod = *m_Driver;
    CActor& w2  = *m_Driven;
    vector3 p1  = c1->SourceConnectPoint();
    vector3 p2  = c2->TargetConnectPoint();
    // Measured once, at the first solve, between the rod's two ends in the second wheel's plane; 0
    // means not yet measured.
    if (m_RodLength == 0.0f)
    {
        m_RodLength = FlatXZ(w2.UnscaledLocalDirection(c2->SourceConnectPoint() - c1->TargetConnectPoint())).Length();
    }
    float length   = m_RodLength;
    float length2  = length * length;
    float centres2 = FlatXZ(w2.UnscaledLocalDirection(w2.m_Position - w1->m_Position)).LengthSquared();
    // When the rod about equals the centre distance, say 10.05 against 10, the second pin is taken
    // as the crank pin shifted along the line of centres, with no choice between two triangle
    // solutions.
    bool aligned = length2 <= kTinyLength2 || (centres2 / length2 >= kAlignedLow && centres2 / length2 <= kAlignedHigh);
    vector3 a    = FlatXZ(w2.UnscaledLocalPosition(p2));
    vector3 b    = FlatXZ(w2.UnscaledLocalPosition(p1));
    float   d    = b.Length();
    float   r    = a.Length();
    // No triangle to solve: nothing is divided by a zero length.
    if (length == 0.0f || d == 0.0f || r == 0.0f)
        return;
    vector3 pin;
    if (aligned)
    {
        vector3 up  = w2.YAxisInWorld();
        vector3 dir = w2.m_Position - w1->m_Position;
        dir         = dir - up * Dot(dir, up);
        dir.Normalize();
        pin = FlatXZ(w2.UnscaledLocalPosition(p1 + dir * length));
    }
    else
    {
        // Law of cosines at the second wheel's centre: pin radius 3, crank pin distance 5 and rod
        // 4 give 0.6, about 53 degrees. Clamping handles a rod that can't reach, as the arc cosine
        // needs -1 to 1.
        float cosA     = (r * r + d * d - length2) / (2.0f * r * d);
        cosA           = cosA < -1.0f ? -1.0f : cosA > 1.0f ? 1.0f : cosA;
        float   angle  = x_acos(cosA);
        vector3 toward = b * (r / d);
        vector3 candidates[2];
        for (int i = 0; i < 2; i++)
        {
            float s, c;
            x_sincos(i ? -angle : angle, s, c);
            candidates[i] = vector3(toward.x * c + toward.z * s, 0.0f, -toward.x * s + toward.z * c);
        }
        // Both turns of the triangle fit the rod; taking the one nearer the present pin keeps the
        // wheel from jumping across.
        pin =
            (candidates[0] - a).LengthSquared() <= (candidates[1] - a).LengthSquared() ? candidates[0] : candidates[1];
    }
    TurnAbout(w2, CActor::m_YAxis, x_MinAngleDiff(x_atan2(pin.x, pin.z), x_atan2(a.x, a.z)));
    // The wheel must be turned first, as the rod aims at its pin's new place.
    PlaceRod(rod, *c1, *c2, p1);
}

void CMachineConnection::ApplyWheelToRodToPistonConnection()
{
    CActor*             w1;
    CMachineConnection *c1, *c2;
    if (!FindLinkage(w1, c1, c2, "Wheel->rod->piston connection is not set up correctly", m_PistonWarningGiven))
        return;
    CActor& rod    = *m_Driver;
    CActor& piston = *m_Driven;
    vector3 p1     = c1->SourceConnectPoint();
    vector3 p2     = c2->TargetConnectPoint();
    if (m_RodLength == 0.0f)
    {
        m_RodLength = piston.UnscaledLocalDirection(c2->SourceConnectPoint() - c1->TargetConnectPoint()).Length();
    }
    vector3 p    = piston.UnscaledLocalPosition(p1);
    vector3 q    = piston.UnscaledLocalPosition(p2);
    // The squared sideways distance from crank pin to piston pin, which sliding can't change. With
    // rod 5 and distance 3 the heights differ by 4: a crank pin at 1 allows 5 or -3, and a piston
    // pin at 4 goes to 5.
    float   h2   = (p.x - q.x) * (p.x - q.x) + (p.z - q.z) * (p.z - q.z);
    float   left = m_RodLength * m_RodLength - h2;
    // The rod is too short to bridge the sideways gap: piston and rod stay put.
    if (left < 0.0f)
        return;
    float s  = x_sqrt(left);
    float up = p.y + s, down = p.y - s;
    float dUp = up - q.y, dDown = down - q.y;
    float pick = (dUp < 0.0f ? -dUp : dUp) < (dDown < 0.0f ? -dDown : dDown) ? up : down;
    CActorMover::MoveBy(piston, piston.YAxisInWorld() * (pick - q.y));
    PlaceRod(rod, *c1, *c2, p1);
}
