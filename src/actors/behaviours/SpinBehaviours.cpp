/*
 * Turns actors according to how they move. CAutoSpin compares the position with that of the last
 * update and derives yaw from the heading, pitch from the slope or from rolling, and roll from the
 * rate of turn. Rolling does not turn the actor directly: it sets the rates of a
 * CConstantSpinBehaviour for a wheel, or the axis and speed of a CTumblingPhysics for a ball. Yaw
 * goes first, so the bank already sees this update's turn.
 */
#include "actors/behaviours/SpinBehaviours.h"

#include "actors/Actor.h"
#include "base/x_math.h"
#include "base/x_stdio.h"
#include "collision/physics/GroundInfo.h"
#include "collision/physics/TumblingPhysics.h"

const char  CConstantSpinBehaviour::m_IdPlaceholder = 0;
const void* CConstantSpinBehaviour::m_Id            = &CConstantSpinBehaviour::m_IdPlaceholder;
const char  CAutoSpin::m_IdPlaceholder              = 0;
const void* CAutoSpin::m_Id                         = &CAutoSpin::m_IdPlaceholder;

namespace
{
constexpr float kTenDegrees     = 0.17453292f;
// The yaw test compares this with a squared distance, about 0.001 units of travel; the pitch test
// compares it with the height change itself.
constexpr float kLeastMovement  = 1.0000001e-6f;
constexpr float kDefaultBankMax = 2.9670596f; // 170 degrees

radian3 SpinAngles(const CActor& a)
{
    radian3 r;
    a.GetRotations(&r);
    return r;
}
} // namespace

CConstantSpinBehaviour* CConstantSpinBehaviour::AddConstantSpin(CActor& actor)
{
    // FindConstantSpin trusts this flag and skips the search without it, so a spin added without
    // setting the flag would not be found.
    actor.m_PrivateFlags |= CActor::PRIVATE_CONSTANT_SPIN;
    return actor.FindOrAddBehaviour<CConstantSpinBehaviour>(KIND_UPDATED);
}

CConstantSpinBehaviour* CConstantSpinBehaviour::FindConstantSpin(const CActor& actor)
{
    if (!(actor.m_PrivateFlags & CActor::PRIVATE_CONSTANT_SPIN))
        return nullptr;
    return static_cast<CConstantSpinBehaviour*>(actor.FindBehaviour(KIND_UPDATED, m_Id));
}

char* CConstantSpinBehaviour::Summarize(char* buffer, int size) const
{
    // The rates are in radians per second; 1.5707963 is shown as about 90.
    const float toDegrees = 57.295776f;
    return SummaryAppend(buffer, buffer + size, "Spin[%f %f %f] deg/sec", double(m_Rates[0] * toDegrees),
                         double(m_Rates[1] * toDegrees), double(m_Rates[2] * toDegrees));
}

CAutoSpin* CAutoSpin::AddAutoSpin(CActor& actor)
{
    return actor.FindOrAddBehaviour<CAutoSpin>(KIND_UPDATED, CActor::STATE_HAS_AUTO_SPIN);
}

void CAutoSpin::SetPitchKind(KindType kind)
{
    // Zero counts as not set, so values given earlier survive. A zero factor would stop the
    // rolling and a zero rate would clamp every turn to nothing; the default rate is 100 degrees
    // per second.
    m_Pitch.kind = kind;
    if (kind == KIND_ROLL && m_Pitch.factor == 0.0f)
        m_Pitch.factor = 1.0f;
    if (kind == KIND_FOLLOW && m_Pitch.rate == 0.0f)
        m_Pitch.rate = 1.7453293f;
}

void CAutoSpin::SetYawKind(KindType kind)
{
    m_Yaw.kind = kind;
    // The default is 300 degrees per second.
    if (kind == KIND_FOLLOW && m_Yaw.rate == 0.0f)
        m_Yaw.rate = 5.2359877f;
}

void CAutoSpin::SetRollKind(KindType kind)
{
    m_Roll.kind = kind;
    if (kind == KIND_FOLLOW)
    {
        // The default is 50 degrees per second.
        if (m_Roll.rate == 0.0f)
            m_Roll.rate = 0.87266463f;
        if (m_Roll.factor == 0.0f)
            m_Roll.factor = 1.0f;
    }
}

void CAutoSpin::Update(CActor& actor, float dt)
{
    vector3 d = actor.m_Position - m_LastPosition;
    if (!(actor.m_PublicSettings & (CActor::PUBLIC_HELD | CActor::PUBLIC_REFUSES_TURNING)))
    {
        UpdateYaw(actor, d, dt);
        UpdatePitch(actor, d, dt);
        UpdateRoll(actor, dt);
    }
    // The position is stored even while the actor is held or refuses turning, so the distance
    // covered meanwhile does not count as one sudden move afterwards.
    m_HasLastPosition = 1;
    m_LastPosition    = actor.m_Position;
}

// Faces the direction of travel (forward is -Z), easing in over the last
// ten degrees.
void CAutoSpin::UpdateYaw(CActor& actor, const vector3& d, float dt)
{
    if (m_Yaw.kind == KIND_OFF || !m_HasLastPosition || d.x * d.x + d.z * d.z < kLeastMovement)
        return;
    // Half a turn is added because forward is -Z: travel along -Z gives pi + pi, the same as yaw
    // 0.
    float target = X_PI + x_atan2(d.x, d.z);
    float diff   = x_MinAngleDiff(target, SpinAngles(actor).yaw);
    float limit  = m_Yaw.rate * dt;
    float size   = diff < 0.0f ? -diff : diff;
    // The limit falls with the square of the angle left: at 5 degrees it is a quarter, so 300
    // degrees per second become 75.
    if (size < kTenDegrees)
        limit *= (size / kTenDegrees) * (size / kTenDegrees);
    actor.Turn(radian3(0.0f, x_ClampMagnitude(diff, limit), 0.0f));
}

// Follows the slope of travel, or rolls over the ground like a wheel (or,
// tumbling, like a ball).
void CAutoSpin::UpdatePitch(CActor& actor, const vector3& d, float dt)
{
    if (m_Pitch.kind == KIND_OFF || dt <= 0.0f)
        return;
    if (m_Pitch.kind == KIND_ROLL)
    {
        if (!RollOnTheGround(actor, d, dt))
            return;
    }
    else if (m_Pitch.kind == KIND_FOLLOW && m_HasLastPosition && (d.y < 0.0f ? -d.y : d.y) >= kLeastMovement)
    {
        // Climbing 1 unit over 1 unit of ground asks for 45 degrees. A limit of zero means no
        // limit.
        float target = x_atan2(d.y, x_sqrt(d.x * d.x + d.z * d.z));
        if (m_Pitch.limit != 0.0f)
            target = x_ClampMagnitude(target, m_Pitch.limit);
        float diff = x_ClampMagnitude(x_MinAngleDiff(target, SpinAngles(actor).pitch), m_Pitch.rate * dt);
        actor.Turn(radian3(diff, 0.0f, 0.0f));
    }
    m_LastPosition = actor.m_Position;
}

// False when the ground tracker was only just asked for.
bool CAutoSpin::RollOnTheGround(CActor& actor, const vector3& d, float dt)
{
    CGroundInfo* ground = CGroundInfo::Find(actor);
    if (!ground)
    {
        // Tracking has to be switched on before there is any ground to roll over, so rolling waits
        // for a later update.
        CGroundInfo::AddGroundInfo(actor)->m_Tracking = 1;
        return false;
    }
    CTumblingPhysics* tumbling =
        static_cast<CTumblingPhysics*>(actor.FindBehaviour(KIND_UPDATED, CTumblingPhysics::m_Id));
    if (!ground->m_HasGround)
    {
        // Off the ground a tumbling actor loses one percent of its speed per update, for example
        // from 10 to 9.9.
        if (m_Roll.kind == KIND_ROLL && tumbling)
            tumbling->m_Speed *= 0.99f;
        return false;
    }
    if (!m_HasLastPosition)
        return true;
    const vector3& n      = ground->m_GroundNormal;
    // Movement into or away from the ground is removed, since only travel along the surface rolls
    // the actor. The time step is held to at least a millisecond to keep the speed within bounds.
    const vector3  along  = d - n * d.Dot(n);
    const float    moving = 1.0f / (dt > 0.001f ? dt : 0.001f);
    if (m_Roll.kind != KIND_ROLL)
    {
        CConstantSpinBehaviour* spin = CConstantSpinBehaviour::AddConstantSpin(actor);
        // The rate is cleared first, so a contact point too close to the axle leaves the wheel
        // still and never divides by a tiny radius.
        spin->m_Rates[0]             = 0.0f;
        vector3 point                = actor.UnscaledLocalPosition(ground->m_GroundPoint);
        // A wheel turns only about its own X axis, so the sideways parts of the radius and the
        // travel are dropped.
        point.x                      = 0.0f;
        vector3 m                    = actor.UnscaledLocalDirection(along);
        m.x                          = 0.0f;
        const float r                = point.Length();
        const float sign             = point.Cross(m).x < 0.0f ? -1.0f : 1.0f;
        if (r >= 0.01f)
        {
            // Speed over radius: 1 unit per second along -Z with the ground 0.5 below gives -2
            // radians per second at factor 1. The sign comes from the side on which the ground
            // lies relative to the travel.
            float rate = -(m.Length() * moving) * sign * m_Pitch.factor / r;
            if (m_Pitch.limit != 0.0f)
                rate = x_ClampMagnitude(rate, m_Pitch.limit);
            spin->m_Rates[0] = (rate < 0.0f ? -rate : rate) <= 0.001f ? 0.0f : rate;
        }
        return true;
    }
    if (!tumbling)
        tumbling = CTumblingPhysics::AddTumblingPhysics(actor);
    const vector3 arm  = ground->m_GroundPoint - actor.m_Position;
    // The axis is at right angles to both the contact arm and the travel. It vanishes when there
    // is no travel, and then the old axis is kept and the speed set to zero. A nonzero axis also
    // means the arm has a length to divide by.
    const vector3 axis = arm.Cross(along);
    if (axis.LengthSquared() >= 1e-25f)
    {
        tumbling->m_Axis = axis * (1.0f / x_sqrt(axis.LengthSquared()));
        float speed      = -(along.Length() * moving) * m_Pitch.factor / arm.Length();
        if (m_Pitch.limit != 0.0f)
            speed = x_ClampMagnitude(speed, m_Pitch.limit);
        tumbling->m_Speed = speed;
    }
    else
        tumbling->m_Speed = 0.0f;
    return true;
}

// Banks with the rate of turn, gently within ten degrees of the bank wanted.
void CAutoSpin::UpdateRoll(CActor& actor, float dt)
{
    if (m_Roll.kind != KIND_FOLLOW || dt <= 0.0f)
        return;
    radian3 now = SpinAngles(actor);
    // The first call only stores the yaw, as there is no earlier one to compare with.
    if (!m_RollStarted)
    {
        m_RollStarted = 1;
        m_LastYaw     = now.yaw;
        return;
    }
    // Too short a step to divide by. The stored yaw stays, so the turn still counts next time.
    if (dt < 0.001f)
        return;
    // The turn rate in radians per second becomes the bank in radians: 0.5 per second at factor 1
    // asks for 0.5, about 29 degrees.
    float turnRate = x_MinAngleDiff(now.yaw, m_LastYaw) / dt * m_Roll.factor;
    float limit    = m_Roll.limit != 0.0f ? m_Roll.limit : kDefaultBankMax;
    float target   = x_ClampMagnitude(turnRate, limit);
    float diff     = x_ModAngle2(target - now.roll);
    float step     = m_Roll.rate * dt;
    if ((diff < 0.0f ? -diff : diff) <= kTenDegrees)
        step *= 0.3f;
    actor.Turn(radian3(0.0f, 0.0f, x_ClampMagnitude(diff, step)));
    // The yaw is read again after banking, so a change caused by the bank itself is not taken for
    // steering next time.
    m_LastYaw = SpinAngles(actor).yaw;
}
