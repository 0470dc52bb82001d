// Moving a walking actor: lift it by the step-up height, probe the
// horizontal movement from there, then drop it back onto the ground; a
// blocked step is retried or handed to the sliding loop.
#include "actors/Actor.h"
#include "actors/ActorModeDetails.h"
#include "collision/BasicPhysics.h"
#include "collision/Collision.h"
#include "collision/CollisionSubspace.h"
#include "collision/FloatingPhysics.h"
#include "collision/movement/CollisionResponse.h"
#include "collision/physics/GroundInfo.h"
#include "collision/physics/GroundStepper.h"
#include "debug/DebugEventTimers.h"
#include "game/level/Level.h"
#include "render/Geometry.h"

namespace
{
constexpr int   kAirborneFrames    = 2;
constexpr float kRisingSpeed       = 2.0f;
constexpr float kRiseFactor        = 0.98f;
constexpr float kProbeReach        = 0.5f;
constexpr float kProbeThreshold    = 1e-4f;
constexpr float kStepGhostFraction = 0.001f;

class CSteppingTiming
{
public:
    CSteppingTiming() { DebugEventTimers::SteppingTimer.Start(); }
    ~CSteppingTiming() { DebugEventTimers::SteppingTimer.TrueEnd(); }
};

bool IsZeroVector(const vector3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }
} // namespace

// Works in rounds: lift from P0 to P1, probe ahead along D, drop along Down. A blocked probe, or a
// landing on anything but a PUBLIC_IMMOVABLE actor, counts as a failed attempt. HandleFailedStep
// then bends D for another round from P1, or clears it to end the horizontal part.
void CActor::MoveWithStepping(CCollisionSubspace& subspace)
{
    const CGroundStepper* stepper = CGroundStepper::Find(*this);
    const CGroundInfo*    ground  = CGroundInfo::Find(*this);
    bool                  slide   = !stepper || !stepper->m_Stepping || !m_pLevel;
    if (!slide && m_pGeometry && m_pGeometry->m_pMesh && m_pMode && m_pMode->m_pDetails &&
        (m_pMode->m_pDetails->m_Flags & 2))
        slide = true;
    // With PRIVATE_STEPS, an actor that has been off the ground for two frames or is rising at 2.0
    // or faster slides instead, as the drop at the end of a step would pull it back down.
    if (!slide && (m_PrivateFlags & PRIVATE_STEPS) && ground &&
        (ground->m_FramesWithoutGround >= kAirborneFrames || (m_pPhysics && m_pPhysics->m_Velocity.y >= kRisingSpeed)))
        slide = true;
    if (slide)
    {
        MoveWithoutStepping(subspace);
        return;
    }
    // Started only after the plain slide has been ruled out, and stopped by its destructor on
    // every return below.
    CSteppingTiming timing;
    // D takes over the move and m_Movement is cleared, so that a finished step does not leave the
    // same movement behind to be made again.
    vector3         D = m_Movement;
    m_Movement.Zero();
    const float L = D.Length();

    const float up     = stepper->m_StepUp;
    const float down   = stepper->m_StepDown;
    const float margin = stepper->m_StepMargin;
    // A list the caller has already filled is used as it stands; only an empty one is gathered
    // here. With L 0.2, step heights of 0.4, level movement and no margin, reach is 0.2 + 0.4 +
    // 0.5 = 1.1; a bounding radius of 1.0 makes the half-size of the box 2.3.
    if (subspace.m_Actors.empty())
    {
        // Room for the lift, the probe and the drop.
        float heights = up > down ? up : down;
        float reach   = L + heights + (D.y > 0.0f ? D.y : -D.y) + margin + kProbeReach;
        if (m_pFloatingPhysics && m_pFloatingPhysics->SurfaceDamping() != 0.0f)
            reach += 0.3f;
        const float r        = reach + m_BoundingRadius + 0.2f;
        subspace.m_Box.m_Min = m_Position - vector3(r, r, r);
        subspace.m_Box.m_Max = m_Position + vector3(r, r, r);
        subspace.SetActors(*m_pLevel, MoveListMask());
    }

    const vector3 P0   = m_Position;
    // The vertical part of the move goes into the lift, and D stays horizontal from here on. With
    // a step-up of 0.5 and D.y of 0.1 the rise is 0.98 * 0.6 = 0.588.
    const float   rise = kRiseFactor * (up + D.y);
    D.y                = 0.0f;
    const vector3 P1   = P0 + vector3(0.0f, rise, 0.0f);
    SetPosition(P1);
    // Undoes the lift and reaches a further step-down below the start, so that the actor can
    // follow stairs and slopes downwards.
    const vector3 Down(0.0f, -(down + rise), 0.0f);
    // Shared by blocked probes and failed landings. It is raised before each call of
    // HandleFailedStep, which gives up at the third, so the loop ends.
    int           attempts = 0;
    CLevel&       level    = *m_pLevel;

    auto handle = [&](CCollision& c)
    {
        CCollisionResponse response;
        if (CActor* target = const_cast<CActor*>(c.m_Target))
            level.HandleMoveCollision(*this, *target, c, response);
    };
    // The rest of the move slides; false when it did.
    auto retryOrSlide = [&](CCollision& c, bool& retry) -> bool
    {
        retry = HandleFailedStep(attempts, c, D);
        if (IsZeroVector(D))
            return true;
        if (retry)
        {
            SetPosition(P1);
            return true;
        }
        m_Movement = D;
        MoveWithoutStepping(subspace);
        return false;
    };

    for (;;)
    {
        // Probe ahead from the lifted position.
        const float reach2 = (margin != 0.0f ? margin : kProbeReach) > L ? (margin != 0.0f ? margin : kProbeReach) : L;
        const float dl     = D.Length();
        if (dl > 0.0f)
        {
            // The probe keeps the direction of D but looks ahead by the margin (0.5 when that is
            // zero) or by L, whichever is longer. A move of 0.1 without a margin is thus tested
            // over 0.5, and a wall 0.3 away already blocks it.
            const vector3 M = D * (reach2 / dl);
            if (M.x > kProbeThreshold || M.x < -kProbeThreshold || M.z > kProbeThreshold || M.z < -kProbeThreshold)
            {
                CCollision c;
                if (!level.FindClosestSolidCollision(c, *this, M, subspace))
                {
                    // Only D itself is travelled, not the longer probe.
                    SetPosition(m_Position + D);
                    level.HandleGhostCollisions(*this, D, subspace.m_Actors, nullptr);
                }
                else
                {
                    SetPosition(P0);
                    attempts++;
                    // The handlers hear of a contact only if the real move would have reached it.
                    // With reach2 0.5 and L 0.1, a contact at time 0.4 lies 0.2 away: it fails the
                    // step but is not reported.
                    if (reach2 * c.m_Contact.m_Time <= L)
                        handle(c);
                    bool retry;
                    if (!retryOrSlide(c, retry))
                        return;
                    if (retry && !IsZeroVector(D))
                        continue;
                }
            }
        }

        // Settle onto the ground below.
        CCollision c;
        if (!level.FindClosestSolidCollision(c, *this, Down, subspace))
        {
            // Nothing lies within the drop, so only the lift is taken back. After a clear probe
            // the actor ends ahead of P0 at its starting height, and is not pulled down by the
            // step-down distance.
            const vector3 back(0.0f, -rise, 0.0f);
            level.HandleGhostCollisions(*this, back, subspace.m_Actors, nullptr);
            // Read after the ghost handling, so that a flag set meanwhile keeps the actor where it
            // was put.
            if (!m_JustReset)
                SetPosition(m_Position + back);
            return;
        }
        // Time and target are copied before the contact is handed to the handlers, because both
        // are needed afterwards.
        const float t      = c.m_Contact.m_Time;
        CActor*     target = const_cast<CActor*>(c.m_Target);
        handle(c);
        if (target && (target->m_PublicSettings & PUBLIC_IMMOVABLE))
        {
            if (t >= kStepGhostFraction)
                level.HandleGhostCollisions(*this, Down * t, subspace.m_Actors, target);
            SetPosition(c.SourcePosition());
            return;
        }
        // Landing on another actor is a failed step.
        attempts++;
        if (t >= kStepGhostFraction)
            level.HandleGhostCollisions(*this, Down * t, subspace.m_Actors, target);
        SetPosition(P0);
        bool retry = HandleFailedStep(attempts, c, D);
        if (IsZeroVector(D))
        {
            // The actor stands at P0 again, without the lift, so this drop covers the step-down
            // distance alone.
            const vector3 drop(0.0f, -down, 0.0f);
            CCollision    c2;
            if (level.FindClosestSolidCollision(c2, *this, drop, subspace))
            {
                CActor* t2 = const_cast<CActor*>(c2.m_Target);
                handle(c2);
                if (c2.m_Contact.m_Time >= kStepGhostFraction)
                    level.HandleGhostCollisions(*this, drop * c2.m_Contact.m_Time, subspace.m_Actors, t2);
                SetPosition(c2.SourcePosition());
            }
            else
            {
                level.HandleGhostCollisions(*this, drop, subspace.m_Actors, nullptr);
                if (!m_JustReset)
                    SetPosition(m_Position + drop);
            }
            return;
        }
        if (retry)
        {
            SetPosition(P1);
            continue;
        }
        m_Movement = D;
        MoveWithoutStepping(subspace);
        return;
    }
}

// Changes the movement for the next attempt, or clears it and returns false when another try is
// pointless: at the third attempt, when the contact normal has no horizontal part to steer by, or
// when the movement already leads away from the surface.
bool CActor::HandleFailedStep(int attempt, const CCollision& c, vector3& movement)
{
    if (attempt >= 3)
    {
        movement.Zero();
        return false;
    }
    const vector3& n = c.m_Contact.m_Normal;
    vector3        h(n.x, 0.0f, n.z);
    const float    l2 = h.LengthSquared();
    if (l2 < 1e-25f)
    {
        movement.Zero();
        return false;
    }
    h *= 1.0f / x_sqrt(l2);
    const float s = n.Dot(movement);
    movement.y    = 0.0f;
    if (s > 0.01f)
    {
        movement.Zero();
        return false;
    }
    // The part of the movement along the horizontal normal is replaced by a small part pointing
    // away from the surface, larger at the second attempt; the part along the surface stays. For a
    // movement of (1, 0, 1) against the normal (-1, 0, 0) at attempt 1, a is -1 and f is -0.05,
    // which gives (-0.05, 0, 1).
    const float f = (s >= 0.0f ? 0.05f : -0.05f) * float(attempt);
    const float a = movement.Dot(h);
    movement += h * (a * f - a);
    return true;
}
