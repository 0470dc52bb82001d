/*
 * Carries one actor to a destination and then ends itself. The constructor works out the
 * destination, switches the mover's gravity off and prepares either a straight move or a launch.
 * Update then adds up the elapsed time, follows a moving target where the kind asks for it, and
 * steps the position through StepToward or the start velocity, or steers the physics velocity
 * through UpdateLaunch. On arrival or timeout the saved gravity goes back before the behaviour
 * ends.
 */
#include "actors/behaviours/MoveBehaviour.h"

#include "actors/Actor.h"
#include "collision/BasicPhysics.h"

const char  CMoveBehaviour::m_IdPlaceholder = 0;
const void* CMoveBehaviour::m_Id            = &CMoveBehaviour::m_IdPlaceholder;

namespace
{
float GravityEffect(const CActor& a) { return a.m_pPhysics ? a.m_pPhysics->m_GravityEffect : 0.0f; }

vector3& Velocity(CActor& a)
{
    // Physics is added first, so the reference is valid even for an actor that had none;
    // GravityEffect only reads and creates nothing.
    a.AddPhysics();
    return a.m_pPhysics->m_Velocity;
}
} // namespace

CMoveBehaviour::CMoveBehaviour(const CMoveInfo& info, CActor* mover, CActor* target, signed char hotPoint)
    : CActorBehaviour(KIND_UPDATED, m_Id, 0), m_Info(info), m_Mover(mover), m_Target(target), m_HotPoint(hotPoint)
{
    // The mover must not be null here, while the target may be. Gravity has to be saved before it
    // is set to zero, or there would be nothing to restore at the end.
    m_Destination  = m_Info.Destination(*mover, target, hotPoint);
    m_Start        = mover->m_Position;
    m_SavedGravity = GravityEffect(*mover);
    mover->SetGravityEffect(0.0f);
    m_Velocity = m_Info.m_Time != 0.0f ? (m_Destination - m_Start) / m_Info.m_Time : vector3(0.0f, 0.0f, 0.0f);
    if (m_Info.m_Kind != CMotionInfo::KIND_LAUNCH)
    {
        Velocity(*mover).Zero();
        m_LaunchTime = 0.0f;
        return;
    }
    // A launch first heads away from the destination, then climbs or drops
    // toward its height while the rest of the flight steers it home.
    float speed = m_Info.m_Speed;
    // Without a set speed the launch keeps the mover's present velocity and takes its length as
    // the speed, or 5 when it stands still.
    if (speed == 0.0f)
        speed = mover->m_pPhysics ? mover->m_pPhysics->m_Velocity.Length() : 0.0f;
    if (speed <= 0.0f)
        speed = 5.0f;
    vector3 h(m_Destination.x - m_Start.x, 0.0f, m_Destination.z - m_Start.z);
    h = h.LengthSquared() < 1e-25f ? vector3(1.0f, 0.0f, 0.0f) : h * (1.0f / h.Length());
    if (m_Info.m_Speed != 0.0f)
        Velocity(*mover) = vector3(-speed * h.x, 0.0f, -speed * h.z);
    else
        m_Info.m_Speed = speed;
    float dy     = m_Destination.y - m_Start.y;
    // For a launch m_Velocity is the vertical velocity to blend into, not the straight-line one.
    // Equal heights count as a climb.
    m_Velocity   = vector3(0.0f, m_Info.m_Speed * (dy < 0.0f ? -1.0f : 1.0f), 0.0f);
    // The climb takes half the flight time. An untimed launch derives it from the height: 10 units
    // at speed 5 give 4 seconds.
    m_LaunchTime = m_Info.m_Time / 2.0f;
    if (m_LaunchTime <= 0.0f)
        m_LaunchTime = 2.0f * (dy < 0.0f ? -dy : dy) / speed;
}

// At the speed, or (without one) closing the rest of the distance over the
// time left.
vector3 CMoveBehaviour::StepToward(const CActor& mover, float dt, bool& done) const
{
    const vector3& p = mover.m_Position;
    if (m_Info.m_Speed != 0.0f)
    {
        vector3 to       = m_Destination - p;
        float   distance = to.Length();
        if (distance <= m_Info.m_Speed * dt)
        {
            done = true;
            return m_Destination;
        }
        return p + to * (m_Info.m_Speed * dt / distance);
    }
    // m_Elapsed already includes this dt, so adding dt back gives the time left before the step.
    // With 2 seconds in all and steps of 0.5, the first covers 1/4 of the way and the second 1/3
    // of the rest, which is an even pace.
    if (done)
        return m_Destination;
    return p + (m_Destination - p) * (dt / (dt + m_Info.m_Time - m_Elapsed));
}

bool CMoveBehaviour::UpdateLaunch(CActor& mover, float dt, bool done)
{
    vector3& v = Velocity(mover);
    if (!done)
    {
        if (m_LaunchTime > 0.0f)
        {
            m_LaunchTime -= dt;
            // Snapping in the last millisecond also keeps the division below away from zero.
            if (m_LaunchTime < 0.001f)
            {
                v            = m_Velocity;
                m_LaunchTime = 0.0f;
            }
            else
                v += (m_Velocity - v) * (dt / m_LaunchTime);
        }
        else
        {
            // Without time left to steer in, the flight lands now.
            float   remaining = m_Info.m_Time - m_Elapsed;
            vector3 to        = m_Destination - mover.m_Position;
            if (remaining <= 0.0f)
                done = true;
            else
            {
                // The wanted velocity would arrive exactly on time, and its share grows as time
                // runs out: 0.05 of 0.5 seconds left blends in 10 percent.
                v += (to / remaining - v) * (dt / remaining);
                if (v.LengthSquared() * dt * dt >= to.LengthSquared())
                    done = true;
            }
        }
    }
    if (done)
    {
        mover.SetMovementTowards(m_Destination);
        v.Zero();
    }
    return done;
}

void CMoveBehaviour::Update(CActor&, float dt)
{
    m_Elapsed += dt;
    CActor* mover = m_Mover;
    bool    done  = !mover || (m_Info.m_Time != 0.0f && m_Info.m_Time - m_Elapsed <= 0.001f);
    if (mover)
    {
        int kind = m_Info.m_Kind;
        // The target may move; once it is gone the last destination stays.
        const CActor* target = m_Target;
        if (target && (kind == CMotionInfo::KIND_LAUNCH || kind == CMotionInfo::KIND_TRACK))
            m_Destination = m_Info.Destination(*mover, target, m_HotPoint);
        if (kind == CMotionInfo::KIND_LAUNCH)
            done = UpdateLaunch(*mover, dt, done);
        else if (kind >= CMotionInfo::KIND_START_POSITION && kind <= CMotionInfo::KIND_TRACK)
        {
            vector3 next;
            // Timed moves to a fixed point are computed from the start, so frame errors do not add
            // up, and the last frame uses the destination itself.
            if (kind != CMotionInfo::KIND_TRACK && m_Info.m_Speed == 0.0f)
                next = done ? m_Destination : m_Start + m_Velocity * m_Elapsed;
            else
                next = StepToward(*mover, dt, done);
            if (m_Info.m_Flags & CMoveInfo::FLAG_COLLIDE)
                mover->SetMovementTowards(next);
            else
                mover->SetPosition(next);
        }
    }
    if (done)
    {
        // Gravity that something else has set during the move is left alone.
        if (mover && GravityEffect(*mover) == 0.0f)
            mover->SetGravityEffect(m_SavedGravity);
        EndBehaviour();
    }
}
