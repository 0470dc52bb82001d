/*
 * Turns an actor a little on each update by multiplying its rotation with a small quaternion built
 * from the axis, the speed and the elapsed time.
 */
#include "collision/physics/TumblingPhysics.h"

#include "actors/Actor.h"
#include "debug/DebugEventTimers.h"

const char  CTumblingPhysics::m_IdPlaceholder = 0;
const void* CTumblingPhysics::m_Id            = &CTumblingPhysics::m_IdPlaceholder;

CTumblingPhysics* CTumblingPhysics::AddTumblingPhysics(CActor& actor)
{
    return actor.FindOrAddBehaviour<CTumblingPhysics>(KIND_UPDATED);
}

void CTumblingPhysics::Update(CActor& actor, float dt)
{
    if ((actor.m_PublicSettings & (CActor::PUBLIC_HELD | CActor::PUBLIC_REFUSES_TURNING)) || m_Speed == 0.0f)
        return;
    DebugEventTimers::ActorUpdateTurnTimer.Start();
    float s, c;
    // A quaternion holds half the angle: 2 radians per second over 0.1 s turn 0.2, so s is
    // sin(0.1).
    x_sincos(m_Speed * dt * 0.5f, s, c);
    const quaternion         delta(m_Axis.x * s, m_Axis.y * s, m_Axis.z * s, c);
    const CActor::CRotation& r = actor.m_Rotation;
    quaternion               q = r.m_UsesQuaternion ? r.m_Quaternion : quaternion(r.m_Angles);
    q                          = delta * q;
    // Keeps rounding errors from adding up over many updates.
    q.Normalize();
    actor.SetRotation(q);
    DebugEventTimers::ActorUpdateTurnTimer.TrueEnd();
}
