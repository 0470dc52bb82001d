// Moving an actor with collision: one swept move (carrying its passengers
// and driven parts along), the sliding loop that spends a blocked move
// along the surfaces met, and the correction that keeps a floating actor
// from leaving a fluid surface.
#include "actors/Actor.h"
#include "actors/ActorProfiling.h"
#include "actors/behaviours/ActorCarrier.h"
#include "collision/BasicPhysics.h"
#include "collision/Collision.h"
#include "collision/CollisionSubspace.h"
#include "collision/FloatingPhysics.h"
#include "collision/movement/CollisionResponse.h"
#include "collision/movement/MovementSupport.h"
#include "debug/DebugEventTimers.h"
#include "game/Game.h"
#include "game/level/Level.h"
#include "world/ActorRegions.h"
#include "world/Region.h"

int CActor::m_MoveDepth  = 0;
int CActor::m_TurnDepth  = 0;
int CActor::m_ScaleDepth = 0;

CMotionTiming::CMotionTiming(const CActor& actor, CEventTimer& during, CEventTimer& outside)
    : m_Timer(IsDoingBaseUpdate ? during : outside), m_Timed(ActorProfiling::IsTimed(&actor))
{
    if (m_Timed)
        m_Timer.Start();
}

int TakePassengers(const CActor& carrier, CActor** taken)
{
    // Switches off the passengers' collision so that the carrier does not run into its own load.
    // The caller must switch it on again for those listed in taken; passengers beyond the limit
    // stay solid and are not listed.
    int n = 0;
    if (const CActorCarrier* record = CActorCarrier::Find(carrier))
        for (CActor* p = record->m_pFirstPassenger; p;)
        {
            const CActorCarrier* own = CActorCarrier::Find(*p);
            if (p->Collides() && n < kPassengerLimit)
            {
                p->SetCollides(false);
                taken[n++] = p;
            }
            p = own ? own->m_pNextPassenger : nullptr;
        }
    return n;
}

namespace
{
constexpr float kSmallFactor   = 0.06f;
constexpr float kGhostFraction = 0.001f;

float MoveFrameTime() { return g_Game ? g_Game->m_FrameTime : 0.0f; }

bool Same(const vector3& a, const vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
} // namespace

bool CActor::IsMovable() const { return m_pPhysics && m_pPhysics->IsMovable(); }

int CActor::MoveListMask() const
{
    // List 0x80 holds the regions, which are wanted just for actors that react to them.
    return int(m_SolidMask | m_GhostMask | ((m_PublicSettings & PUBLIC_IN_REGIONS) ? 0x80u : 0u));
}

bool CActor::Move(const vector3& displacement, CCollision& c, CCollisionResponse& response,
                  CCollisionSubspace* subspace)
{
    // Stops actors that move one another from recursing without end. The result says unblocked
    // although nothing moved, and the cleared flag ends the caller's loop.
    if (m_MoveDepth >= kMotionNestingLimit)
    {
        response.m_KeepMoving = 0;
        return true;
    }
    vector3     d     = displacement;
    // Drops tiny components axis by axis: at a frame time of 0.02 the limit is 0.0012, so (0.001,
    // 0.3, 0) becomes (0, 0.3, 0). Without a game the limit is 0 and nothing is dropped.
    const float limit = kSmallFactor * MoveFrameTime();
    if (d.x < limit && d.x > -limit)
        d.x = 0.0f;
    if (d.y < limit && d.y > -limit)
        d.y = 0.0f;
    if (d.z < limit && d.z > -limit)
        d.z = 0.0f;
    if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f)
        return true;
    if (!Collides() || !m_pLevel)
    {
        SetPosition(m_Position + displacement);
        return true;
    }
    CMotionTiming timing(*this, DebugEventTimers::ActorUpdateMoveTimer, DebugEventTimers::ActorExternalMoveTimer);
    // Paired with the decrement at the end; a return added in between would leave the depth raised
    // and the passengers and parts without collision.
    m_MoveDepth++;
    const vector3 start = m_Position;

    CActor*   passengers[kPassengerLimit];
    const int passengerCount = TakePassengers(*this, passengers);
    CActor*   parts[kPassengerLimit];
    int       partCount = 0;
    for (int i = 0, n = DrivenMachinePartCount(); i < n && partCount < kPassengerLimit; i++)
        if (CActor* part = DrivenMachinePart(i); part && part->Collides())
        {
            part->SetCollides(false);
            parts[partCount++] = part;
        }

    CQuickVectorN<CActor*, CCollisionSubspace::MAX_ACTORS> local;
    const CQuickVector<CActor*>*                           list = &local;
    if (subspace)
        list = &subspace->m_Actors;
    else
    {
        // Without a subspace the candidates come from a box around the whole sweep of the bounding
        // sphere.
        Intersection::CBox box;
        box.Enclose(sphere(m_Position, m_BoundingRadius), d);
        m_pLevel->ListCollidingActors(local, box, MoveListMask());
    }

    const bool    hit = m_pLevel->FindClosestSolidCollision(c, *this, d, *list);
    const vector3 p1  = m_Position;
    if (!hit)
    {
        m_pLevel->HandleGhostCollisions(*this, d, *list, nullptr);
        // Handlers called for ghosts may have reset or moved the actor; their position then
        // stands.
        if (!m_JustReset && Same(m_Position, p1))
            SetPosition(m_Position + d);
        if (IsDoingBaseUpdate)
            m_CurrentUpdateInfo.m_PhysicsStep.Zero();
    }
    else
    {
        const float    t = c.m_Contact.m_Time;
        const vector3& n = c.m_Contact.m_Normal;
        if (IsDoingBaseUpdate)
        {
            // A blocked move takes this update's gravity into the surface
            // out of the velocity again.
            const float k = m_CurrentUpdateInfo.m_PhysicsStep.Dot(n) * (1.0f - t);
            AddPhysics();
            m_pPhysics->m_Velocity -= n * k;
        }
        // Shortened to the stretch before the hit, so ghosts behind the obstacle are not touched.
        d *= t;
        CActor* target = const_cast<CActor*>(c.m_Target);
        if (target)
            m_pLevel->HandleMoveCollision(*this, *target, c, response);
        if (t > 0.0f)
        {
            if (t >= kGhostFraction)
                m_pLevel->HandleGhostCollisions(*this, d, *list, target);
            if (!m_JustReset && Same(m_Position, p1))
                SetPosition(c.SourcePosition());
        }
    }
    if (m_PublicSettings & PUBLIC_IN_REGIONS)
    {
        // A subspace lists its regions apart from its colliding actors; one
        // whose regions are not filled yet gets them from the level.
        const CQuickVector<CActor*>* regions = list;
        if (subspace)
        {
            regions = &subspace->m_Regions;
            if (subspace->m_Regions.empty())
            {
                // The list passed to the sweep may lack regions here, so local, unused so far in
                // this case, is filled from a box that reaches back to the start.
                Intersection::CBox box;
                box.Enclose(sphere(m_Position, m_BoundingRadius), start - m_Position);
                local.clear();
                m_pLevel->ListCollidingActors(local, box, 0x80);
                regions = &local;
            }
        }
        CheckForSpecialRegionConsiderations(start, regions->begin(), regions->end());
    }

    if (passengerCount)
    {
        // Measured rather than taken from d, so passengers also follow a blocked move or a
        // position set by a handler.
        const vector3 moved    = m_Position - start;
        const bool    collides = Collides();
        // Passengers collide again from here on, so the carrier must not, or it would block them.
        SetCollides(false);
        for (int i = 0; i < passengerCount; i++)
        {
            CActor* p = passengers[i];
            p->SetCollides(true);
            CCollision         pc;
            CCollisionResponse pr;
            if (!p->Move(moved, pc, pr, nullptr))
                p->m_Movement += pc.UnitTangent() * pc.LeftOverMovement().Length();
        }
        SetCollides(collides);
    }
    for (int i = 0; i < partCount; i++)
        parts[i]->SetCollides(true);
    m_MoveDepth--;
    return !hit;
}

bool CActor::Move(const vector3& displacement, CCollisionSubspace* subspace, bool push)
{
    CCollision         c;
    CCollisionResponse response(push);
    return Move(displacement, c, response, subspace);
}

void CActor::Move(CCollisionSubspace& subspace)
{
    if (m_StateFlags & STATE_HAS_STEPPER)
        MoveWithStepping(subspace);
    else if (!Collides())
    {
        SetPosition(m_Position + m_Movement);
        m_Movement.Zero();
    }
    else
        MoveWithoutStepping(subspace);
}

void CActor::MoveWithoutStepping(CCollisionSubspace& subspace)
{
    // An empty list is filled once and then shared by the later sweeps. The cube reaches the same
    // distance in all directions because slides may turn off the first one: a movement of 3 and a
    // radius of 1 give 4.2.
    if (subspace.m_Actors.empty() && m_pLevel)
    {
        const float r        = m_Movement.Length() + m_BoundingRadius + 0.2f;
        subspace.m_Box.m_Min = m_Position - vector3(r, r, r);
        subspace.m_Box.m_Max = m_Position + vector3(r, r, r);
        subspace.SetActors(*m_pLevel, MoveListMask());
    }
    vector3 d = m_Movement;
    // Cleared before the loop, so movement that handlers add during the sweeps is kept.
    m_Movement.Zero();
    const vector3      target = m_Position + d;
    CCollisionResponse response;
    int                collisions       = 0;
    float              previousFraction = 1.0f;
    vector3            previousNormal(0.0f, 0.0f, 0.0f);
    CActor*            removed[CCollisionSubspace::MAX_ACTORS];
    int                removedCount = 0;
    const bool         immovable    = !m_pPhysics || m_pPhysics->m_InverseMass == 0.0f;
    while (response.m_KeepMoving)
    {
        CCollision c;
        if (Move(d, c, response, &subspace))
            break;
        if (m_JustReset || (m_PublicSettings & PUBLIC_HELD))
            break;
        collisions++;
        const float    t = c.m_Contact.m_Time;
        const vector3& n = c.m_Contact.m_Normal;
        if (immovable)
        {
            // Pass through what blocked the way, pushing it by the rest.
            CActor* other = const_cast<CActor*>(c.m_Target);
            bool    any   = false;
            for (int i = 0; i < subspace.m_Actors.size();)
                if (subspace.m_Actors[i] == other)
                {
                    // Taking the obstacle out of the list lets the next sweep pass it. If it was
                    // not in the list, another sweep would change nothing, so the loop ends.
                    subspace.m_Actors.RemoveBySwap(i);
                    any = true;
                }
                else
                    i++;
            if (any && removedCount < CCollisionSubspace::MAX_ACTORS)
                removed[removedCount++] = other;
            response.m_KeepMoving = any ? 1 : 0;
            if (other && other->IsMovable())
            {
                const vector3      rest = d * (1.0f - t);
                CCollision         c2;
                CCollisionResponse r2;
                if (!other->Move(rest, c2, r2, nullptr))
                    other->GetShoved(rest * (1.1f - c2.m_Contact.m_Time), this, &n);
            }
        }
        else
        {
            if (response.m_UseNewMovement)
                d = response.m_NewMovement;
            else
            {
                d             = c.BouncedMovement();
                const float e = m_pPhysics ? m_pPhysics->m_Elasticity : 0.0f;
                const float s = d.Dot(n);
                // Scales the component along the normal by the elasticity: 0.4 at an elasticity of
                // 0.5 becomes 0.2, and at 0 a pure slide remains.
                d += n * (s * e - s);
            }
        }
        if (response.m_KeepMoving)
        {
            // Counts the slides down, so that an actor caught between surfaces cannot loop
            // forever.
            response.m_SlidesLeft--;
            response.m_UseNewMovement = 0;
            response.m_KeepMoving     = response.m_SlidesLeft > 0 ? 1 : 0;
        }
        // Two hits in a row with almost no progress mean the actor is stuck between surfaces. The
        // first hit cannot count, as previousFraction starts at 1. Normals (1, 0, 0) and (0, 0, 1)
        // add about 0.007 on x and z; opposite normals cancel out and add nothing.
        if (t <= 0.001f && previousFraction <= 0.001f)
        {
            // Out of a corner along both normals.
            const vector3 m = previousNormal + n;
            const float   l = m.Length();
            if (l > 0.0f)
                d += m * (0.01f / l);
        }
        previousNormal   = n;
        previousFraction = t;
    }
    if (immovable && collisions > 0)
    {
        // An immovable actor ends exactly at its target, whatever the sweeps covered, unless it
        // was reset on the way.
        if (!m_JustReset)
            SetPosition(target);
        for (int i = 0; i < removedCount; i++)
            subspace.m_Actors.push_back(removed[i]);
    }
}

void CActor::CheckForSpecialRegionConsiderations(const vector3& start, const CActor* const* first,
                                                 const CActor* const* last)
{
    const CFloatingPhysics* f = m_pFloatingPhysics;
    if (!f || f->SurfaceDamping() == 0.0f || !(m_CollisionStatus & 0x20) || !IsMovable() || f->Buoyancy() == 0.0f)
        return;
    vector3& v = m_pPhysics->m_Velocity;
    if (f->SurfaceSpeedLimit() != 0.0f && v.LengthSquared() > f->SurfaceSpeedLimit() * f->SurfaceSpeedLimit())
        return;
    // Just a rising actor can leave through the surface.
    if (!(start.y < m_Position.y))
        return;
    auto isFluidRegion = [](const CActor& a)
    {
        // The type check comes last and makes the casts to CRegion below valid.
        return (u32(a.m_TypeFlags) & 0x80) && !(a.m_PublicSettings & PUBLIC_OFF) && a.m_pFloatingPhysics &&
               a.m_pFloatingPhysics->Buoyancy() > 0.0f &&
               dynamic_cast_type_is_in_hierarchy(&CRegion::m_dynamic_cast_info, a.dynamic_cast_info());
    };
    for (const CActor* const* p = first; p != last; ++p)
        if (isFluidRegion(**p) && static_cast<const CRegion*>(*p)->ContainsPoint(m_Position))
            return;
    v.y *= 1.0f - f->SurfaceDamping();
    // With no speed limit set, one is derived from the damping: 0.4 scales the vertical speed by
    // 0.6 and allows up to 0.3. A faster actor may leave the fluid.
    const float limit = f->SurfaceSpeedLimit() != 0.0f ? f->SurfaceSpeedLimit() : 0.5f * (1.0f - f->SurfaceDamping());
    if (v.y > limit || v.y < -limit)
        return;
    const vector3 now     = m_Position;
    // Takes back three quarters of the rise: from 2 to 3 gives 2.25.
    const vector3 lowered = vector3(now.x, now.y - 0.75f * (now.y - start.y), now.z);
    bool          inside  = false;
    if (const CActorRegions* regions =
            static_cast<const CActorRegions*>(FindBehaviour(CActorBehaviour::KIND_UPDATED, CActorRegions::m_Id)))
        for (const safe_ptr<CActor>& r : regions->m_Regions)
            if (r && isFluidRegion(*r) && static_cast<const CRegion*>(r.get())->ContainsPoint(lowered))
            {
                inside = true;
                break;
            }
    CCollision c;
    if (inside)
    {
        const vector3 move = now - start;
        // The sweep begins at the actor's current position, so it has to be put back to the start
        // first.
        SetPosition(start);
        if (m_pLevel && m_pLevel->FindClosestSolidCollision(c, *this, move))
            SetPosition(start + move * c.m_Contact.m_Time);
        else
            SetPosition(lowered);
    }
    else
    {
        // Even the lowered point is outside the fluid, so the rise is given up entirely and the
        // horizontal part is swept at the starting height.
        const vector3 move(now.x - start.x, 0.0f, now.z - start.z);
        SetPosition(start);
        if (m_pLevel && m_pLevel->FindClosestSolidCollision(c, *this, move))
            SetPosition(start + move * c.m_Contact.m_Time);
        else
            SetPosition(vector3(now.x, start.y, now.z));
    }
}
