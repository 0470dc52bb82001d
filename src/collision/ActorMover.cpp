/*
 * Advances one actor by a time step: first any pending shove, then the linear move, then constant
 * spin, and last the turning from angular physics. The shove has to come first, because it is
 * folded into m_Movement, which the move then uses up. Push-out data and an optional collision
 * subspace are shared through the static m_CurrentUpdateInfo. Held actors and those refusing to
 * turn skip both turning stages but can still move.
 */
#include "collision/ActorMover.h"

#include "actors/Actor.h"
#include "actors/behaviours/ActorCarrier.h"
#include "actors/behaviours/SpinBehaviours.h"
#include "base/CSchizoRotation.h"
#include "collision/AngularPhysics.h"
#include "collision/BasicPhysics.h"
#include "collision/CollisionSubspace.h"
#include "collision/physics/GroundInfo.h"
#include "debug/DebugEventTimers.h"
#include "game/level/Level.h"

const char  CActorMover::m_IdPlaceholder = 0;
// The address serves as the identifier; the value stored there is not used.
const void* CActorMover::m_Id            = &CActorMover::m_IdPlaceholder;

namespace
{
// Compared with the squared length, so shoves shorter than about 0.032 are ignored.
constexpr float kShoveThreshold = 0.001f;
constexpr float kMaxShoveLength = 1.0f;

const vector3 ZeroVector(0.0f, 0.0f, 0.0f);

bool IsZero(const vector3& v) { return v.x == ZeroVector.x && v.y == ZeroVector.y && v.z == ZeroVector.z; }

void ApplyShove(CActor& actor)
{
    CActor::CUpdateInfo& info = CActor::m_CurrentUpdateInfo;
    actor.m_PrivateFlags &= ~u32(CActor::PRIVATE_SHOVE_PENDING);
    const float l2 = actor.m_Shove.LengthSquared();
    if (l2 <= kShoveThreshold)
    {
        info.m_PushOutArmed = 0;
        return;
    }
    const float   length    = x_sqrt(l2);
    const vector3 direction = actor.m_Shove * (1.0f / length);
    info.m_PushOutDirection = direction;
    // The push is limited to a length of 1 per update, however strong the shove.
    info.m_PushOutDepth     = length < kMaxShoveLength ? length : kMaxShoveLength;
    // Movement against the shove is cancelled before the push is added. For a shove of 0.3 along
    // +x, a movement of (-0.5, 0, 0.2) first becomes (0, 0, 0.2) and then (0.3, 0, 0.2).
    const float d           = actor.m_Movement.Dot(direction);
    if (d < 0.0f)
        actor.m_Movement -= direction * d;
    actor.m_Movement += direction * info.m_PushOutDepth;
    actor.ClearShove();
}

// The torque of the passengers' weight about the carrier's world axes.
void AddPassengerTorque(CActor& actor, CAngularPhysics& p, float dt)
{
    const CActorCarrier* record = CActorCarrier::Find(actor);
    if (!record || !actor.m_pLevel)
        return;
    const vector3 axes[3] = {actor.XAxisInWorld(), actor.YAxisInWorld(), actor.ZAxisInWorld()};
    for (CActor* q = record->m_pFirstPassenger; q;)
    {
        const CBasicPhysics* b = q->m_pPhysics;
        // Passengers without physics, or with a mass that is not positive or is 1e30 and above,
        // add no weight.
        const float          w = b && b->m_Mass > 0.0f && b->m_Mass < 1e30f ? b->m_Mass * b->m_GravityEffect : 0.0f;
        if (w != 0.0f)
        {
            const vector3 f = actor.m_pLevel->m_Properties.m_Gravity * w;
            const vector3 r = q->m_Position - actor.m_Position;
            for (int k = 0; k < 3; k++)
            {
                const vector3& a      = axes[k];
                // What remains of r is the lever arm perpendicular to this axis. The force along
                // the tangent times its length s gives the torque: 10 at distance 2 over 0.5
                // seconds adds 10. A passenger on the axis has no arm and is skipped, which also
                // avoids dividing by zero.
                const vector3  across = r - a * r.Dot(a);
                const float    s      = across.Length();
                if (s > 0.0f)
                    p.m_Torque[k] += dt * f.Dot(a.Cross(across) * (1.0f / s)) * s;
            }
        }
        // The link to the next passenger is kept in the passenger's own record, so one without a
        // record ends the walk.
        const CActorCarrier* own = CActorCarrier::Find(*q);
        q                        = own ? own->m_pNextPassenger : nullptr;
    }
}
} // namespace

void CActorMover::Update(CActor& actor, float dt)
{
    // Tracked ground is forgotten at the start of each update, so contact from the last one does
    // not carry over.
    if (CGroundInfo* ground = CGroundInfo::Find(actor); ground && ground->m_Tracking)
        ground->m_HasGround = 0;

    CActor::CUpdateInfo& info = CActor::m_CurrentUpdateInfo;
    if (info.m_PushOutArmed)
    {
        DebugEventTimers::PhysicsTimer.Start();
        ApplyShove(actor);
        DebugEventTimers::PhysicsTimer.TrueEnd();
    }

    CCollisionSubspace  local;
    CCollisionSubspace& subspace = info.m_pSubspace ? *info.m_pSubspace : local;
    // Actors with a stepper take this path even when their movement is zero.
    if (actor.m_StateFlags & CActor::STATE_HAS_STEPPER)
        actor.MoveWithStepping(subspace);
    else if (!IsZero(actor.m_Movement))
    {
        if (!actor.Collides())
        {
            actor.SetPosition(actor.m_Position + actor.m_Movement);
            // Cleared once applied, so that the next update does not repeat it.
            actor.m_Movement.Zero();
        }
        else
            actor.MoveWithoutStepping(subspace);
    }

    const bool turns = !(actor.m_PublicSettings & (CActor::PUBLIC_HELD | CActor::PUBLIC_REFUSES_TURNING));
    if (turns && (actor.m_PrivateFlags & CActor::PRIVATE_CONSTANT_SPIN))
        if (const CConstantSpinBehaviour* spin = CConstantSpinBehaviour::FindConstantSpin(actor))
        {
            DebugEventTimers::ActorUpdateTurnTimer.Start();
            const radian3 by(spin->m_Rates[0] * dt, spin->m_Rates[1] * dt, spin->m_Rates[2] * dt);
            // Remembers whether collision was on, so that it is restored only if it was switched
            // off here for the turn.
            const bool    off = actor.Collides() && (actor.m_StateFlags & CActor::STATE_HAS_AUTO_SPIN);
            if (off)
                actor.SetCollides(false);
            actor.Turn(nullptr, &by, nullptr, true, nullptr, nullptr);
            if (off)
                actor.SetCollides(true);
            DebugEventTimers::ActorUpdateTurnTimer.TrueEnd();
        }

    if (turns && actor.m_pAngularPhysics)
    {
        DebugEventTimers::PhysicsTimer.Start();
        CAngularPhysics& p = *actor.m_pAngularPhysics;
        // Added before p.Update, so that the passengers' weight is already in the torque when the
        // velocities are worked out.
        AddPassengerTorque(actor, p, dt);
        const CActor::CRotation& r = actor.m_Rotation;
        const radian3 angles       = r.m_UsesQuaternion ? CSchizoRotation::BuildAngles(r.m_Quaternion) : r.m_Angles;
        p.Update(angles, dt);
        const radian3 by(dt * p.m_Velocity[0], dt * p.m_Velocity[1], dt * p.m_Velocity[2]);
        if (by.pitch != ZeroRotations.pitch || by.yaw != ZeroRotations.yaw || by.roll != ZeroRotations.roll)
            actor.Turn(nullptr, &by, nullptr, false, nullptr, nullptr);
        DebugEventTimers::PhysicsTimer.TrueEnd();
    }
}

CActorMover* CActorMover::AddMover(CActor& actor) { return actor.FindOrAddBehaviour<CActorMover>(KIND_UPDATED); }

void CActorMover::MoveBy(CActor& actor, const vector3& displacement) { actor.Move(displacement, nullptr, false); }

void CActorMover::MoveByMovement(CActor& actor)
{
    vector3 d = actor.m_Movement;
    // The movement is copied and cleared before the move, so it is not still pending while the
    // move runs.
    actor.m_Movement.Zero();
    MoveBy(actor, d);
}
