// Facing, yaw and pitch queries, the net rotation, and turning and moving
// towards targets.
#include "actors/Actor.h"
#include "base/CSchizoRotation.h"

namespace
{
radian3 CurrentAngles(const CActor& a)
{
    radian3 r;
    a.GetRotations(&r);
    return r;
}

bool RefusesTurning(const CActor& a)
{
    // Any one of the three bits is enough to refuse.
    return (a.m_PublicSettings & (CActor::PUBLIC_HIDDEN | CActor::PUBLIC_HELD | CActor::PUBLIC_REFUSES_TURNING)) != 0;
}
} // namespace

// Forward is negative z in object space, so a point ahead has a z below 0.
bool CActor::IsFacing(const vector3& p) const { return WorldToObject().TransformPoint(p).z < 0.0f; }

bool CActor::IsFacing2D(const vector3& p) const
{
    vector3 f = ForwardInWorld();
    // The sign of the dot product on the ground plane. Height is ignored, and a point straight
    // above or below gives 0, which is not facing.
    return f.x * (p.x - m_Position.x) + f.z * (p.z - m_Position.z) > 0.0f;
}

// Position minus target, because yaw 0 looks along negative z: from the origin, a target at z = -5
// gives atan2(0, 5) = 0.
float CActor::WorldYawTo(float x, float z) const { return x_atan2(m_Position.x - x, m_Position.z - z); }

float CActor::YawTo(float x, float z) const
{
    return x_MinAngleDiff(WorldYawTo(x, z), CurrentAngles(*this).yaw + m_Orientation.yaw);
}

float CActor::WorldPitchTo(const vector3& p) const
{
    float dx = p.x - m_Position.x, dz = p.z - m_Position.z;
    // A target above gives a positive pitch: 3 up and 3 away is 45 degrees.
    return x_atan2(p.y - m_Position.y, x_sqrt(dx * dx + dz * dz));
}

float CActor::PitchTo(const vector3& p) const { return x_MinAngleDiff(WorldPitchTo(p), CurrentAngles(*this).pitch); }

quaternion CActor::NetRotation() const
{
    // A bit counts if it is in either set.
    u8         flags = u8(m_TransformKind | m_DirtyFlags);
    quaternion q;
    if (!(flags & TRANSFORM_ROTATED))
        q.Identity();
    else if (m_Rotation.m_UsesQuaternion)
        q = m_Rotation.m_Quaternion;
    else
        q = quaternion(m_Rotation.m_Angles);
    if (flags & TRANSFORM_ORIENTED)
        return quaternion(m_Orientation) * q;
    return q;
}

void CActor::TurnTo(const radian3& angles)
{
    if (RefusesTurning(*this))
        return;
    if (Collides())
    {
        // A colliding actor is turned by the difference from its current angles instead of being
        // set to the new ones.
        radian3 now = CurrentAngles(*this);
        Turn(radian3(angles.pitch - now.pitch, angles.yaw - now.yaw, angles.roll - now.roll));
    }
    else
        SetRotations(angles);
}

void CActor::TurnTo(const quaternion& q)
{
    if (RefusesTurning(*this))
        return;
    if (Collides())
        Turn(q);
    else
        SetRotation(q);
}

void CActor::SetMovementTowards(const vector3& target)
{
    if (m_PublicSettings & (PUBLIC_HIDDEN | PUBLIC_HELD))
        return;
    // Added to the movement already gathered, not put in its place.
    if (m_PublicSettings & PUBLIC_COLLIDES)
        m_Movement += target - m_Position;
    else
        SetPosition(target);
}
