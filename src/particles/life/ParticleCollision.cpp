// Particles against the level: the physics sweep with its hits, bounces,
// slides and rests, the hit reports of particles moved without physics,
// and whether a particle spawned on a surface fits there. Only definitions
// with a collision link take part.
#include "base/x_printf.h"
#include "data/CauseTypes.h"
#include "particles/PartDef.h"
#include "particles/Particle.h"
#include "particles/ParticleActorServices.h"
#include "particles/ParticleGameServices.h"
#include "particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>

namespace
{
// The one physics sweep in progress: the particle, its bounces in this step
// and the time of the current sub-step (-1 after a straight bounce or slide).
CParticle* g_spParticleMoving            = nullptr;
// Reset at the start of each sweep and raised by BouncePhysics; BounceEvent uses it to spot a
// particle caught in a corner.
int        g_nPreviousBounces            = 0;
// Starts as the full time step. A bounce on a curved path lowers it to the time left, through the
// reference BouncePhysics gets.
float      g_fTimeSinceStartOfThisVector = 0.0f;

// Each hit consumes movement or rests the particle; this bound only stops a
// sweep that something unforeseen keeps alive.
constexpr int kMaxParticleHitsPerStep = 64;

// The hit's record lives on the framework's side, for the call to onHit only.
template <class F>
bool SweepParticleSphere(const CLevel& level, const CActor* ignored, const vector3& start, const vector3& move,
                         float radius, F& onHit)
{
    // A lambda without captures converts to the plain function pointer the service takes, and the
    // pointer to onHit travels beside it. onHit sits on the caller's stack, so it is good only
    // during the sweep.
    return ParticleGameServices::SweepSphere(
        level, ignored, start, move, radius, [](void* f, const CCollision& c) { (*static_cast<F*>(f))(c); }, &onHit);
}

// nm 1 and tm 1 mirror v on the surface; nm 0 kills the normal part.
vector3 ReflectOnSurface(const vector3& v, const vector3& n, float nm, float tm)
{
    // Expects n to have length 1. With v (1, -2, 0), n (0, 1, 0), nm 0.5 and tm 1, along is (0,
    // -2, 0) and the result is (1, 1, 0).
    const vector3 along = n * v.Dot(n);
    return along * -nm + (v - along) * tm;
}

bool OutsideRange(const vector3& v, float limit)
{
    return v.x < -limit || v.x > limit || v.y < -limit || v.y > limit || v.z < -limit || v.z > limit;
}

float ClampUnit(float f) { return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f); }
} // namespace

// Stops the motion but keeps acceleration and gravity, so the next step can set the particle going
// again. The zero displacement also ends the loop in SetNewPhyPos.
void CParticle::ComeToRest()
{
    m_Velocity.Zero();
    m_Displacement.Zero();
    m_RotVelocity[0] = m_RotVelocity[1] = 0.0f;
    m_RotVelocityZ                      = 0.0f;
}

// Takes away the forces too, so that nothing starts the particle moving again by itself.
void CParticle::ComeToRestForGood()
{
    ComeToRest();
    m_Acceleration.Zero();
    m_Gravity = 0.0f;
}

// Moves m_LocalPosition by m_Displacement. Each round sweeps the movement still left; a hit either
// uses up a part of it or has it replaced by a bounce, until nothing blocks or nothing is left.
// The answer is 1 after a hit, but whether the particle survived is told by PF_ALIVE.
int CParticle::SetNewPhyPos(float dt)
{
    const CPartDef& def   = *m_pPartDef;
    CLevel*         level = Level();
    // While following, the local position is relative to the followed frame and can't be swept in
    // the world. Advance has CollideNonBounce check those particles once the world matrix is
    // known.
    if ((m_Flags & PF_FOLLOWING) || !def.Flag(CPartDef::PDF_HAS_COLLISION_LINKS) || !level)
    {
        m_LocalPosition += m_Displacement;
        return 0;
    }
    CParticleSystem& sys            = *m_pSystem;
    const CActor*    ignored        = GetActorFromRoot();
    const CActor*    previousIgnore = nullptr;
    int              answer         = 0;
    int              hit            = 0;
    const float      radius         = m_Scale.z * def.m_CollisionRadius;
    g_fTimeSinceStartOfThisVector   = dt;
    g_nPreviousBounces              = 0;

    for (int hits = 0; m_Displacement.x != 0.0f || m_Displacement.y != 0.0f || m_Displacement.z != 0.0f; hits++)
    {
        // A runaway displacement or position ends the step without a further sweep.
        if (OutsideRange(m_Displacement, 9999.9f) || OutsideRange(m_LocalPosition, 1000000.0f))
            return 0;
        if (hits == kMaxParticleHitsPerStep)
        {
            m_Displacement.Zero();
            break;
        }
        int  state = 0; // 0: nothing blocks, 1: hit, 2: hit and died
        auto onHit = [&](const CCollision& c)
        {
            hit                                   = 1;
            g_spParticleMoving                    = this;
            const Intersection::CContact& contact = ParticleGameServices::HitContact(c);
            // Handlers and links see the particle at the place of the hit. The old position comes
            // back afterwards, unless the particle died, which leaves it where it hit.
            const vector3                 kept    = m_Position;
            m_Position                            = ParticleGameServices::HitSourcePosition(c);
            const CCollision*& current            = ParticleGameServices::CurrentCollision(*level);
            // Saved and put back below, because a link may lead to another hit before this one is
            // finished. ClipToCollisionSurface reads the current collision while the links run.
            const CCollision*  previousCollision  = current;
            current                               = &c;
            sys.m_LastCollisionNormal             = contact.m_Normal;
            // Ignoring the actor from here on is the default; BounceEvent takes it back for a real
            // bounce.
            m_Flags |= PF_IGNORE_HIT_ACTOR;
            CActor*                         hitActor = const_cast<CActor*>(ParticleGameServices::HitTarget(c));
            // The record lives on this stack frame, so m_pCurrentCollision must be restored before
            // the callback returns.
            const CParticleCollisionRecord  record{hitActor, contact.m_Normal};
            const CParticleCollisionRecord* previousRecord = m_pCurrentCollision;
            m_pCurrentCollision                            = &record;
            if (hitActor)
            {
                answer                    = ParticleActorServices::HandleCollisionFromParticle(*hitActor, *this, c);
                sys.m_pLastCollisionActor = hitActor;
            }
            // Cleared just before the links, so the test after them tells whether one of them
            // bounced the particle.
            m_Flags &= ~u32(PF_BOUNCED);
            if (answer)
            {
                m_Flags |= PF_BUSY;
                ParticleGameServices::TriggerLinks(*def.m_pLinks, CAUSE_COLLISION, *level, this, &c);
                m_Flags &= ~u32(PF_BUSY);
            }
            if (!(m_Flags & PF_BOUNCED))
            {
                // The particle touches, without having moved, the actor that was ignored one hit
                // earlier. It would go back and forth between the two, so it rests.
                if (contact.m_Time == 0.0f && hitActor == previousIgnore)
                    ComeToRest();
                // Without a bounce the particle goes on through, a little beyond the contact. A
                // displacement of 10 with a hit at 0.4 is moved by 4.01, and 5.99 is left for the
                // next round.
                const vector3 part = m_Displacement * ClampUnit(contact.m_Time + 0.001f);
                m_LocalPosition += part;
                m_Displacement -= part;
                g_fTimeSinceStartOfThisVector = -1.0f;
            }
            if (m_Flags & PF_IGNORE_HIT_ACTOR)
            {
                // Only one actor is ignored at a time; the one before it is remembered for the
                // resting test above.
                previousIgnore = ignored;
                ignored        = hitActor;
            }
            current             = previousCollision;
            m_pCurrentCollision = previousRecord;
            g_spParticleMoving  = nullptr;
            if (!(m_Flags & PF_ALIVE))
            {
                state = 2;
                return;
            }
            sys.m_pLastCollisionActor = nullptr;
            m_Position                = kept;
            state                     = 1;
        };
        SweepParticleSphere(*level, ignored, m_LocalPosition, m_Displacement, radius, onHit);
        if (state == 0)
            break;
        if (state == 2)
            return 1;
    }
    // Applies what no hit has used up, which is zero for a particle that came to rest.
    m_LocalPosition += m_Displacement;
    return hit;
}

void CParticle::BounceEvent(const CCollision* collision, float nm, float tm)
{
    // One hit bounces the particle once, however many links ask for it.
    if (!collision || (m_Flags & PF_BOUNCED))
        return;
    // After two bounces in this step, another hit at practically no distance means the particle is
    // wedged in, so it stops instead of bouncing on.
    if (g_spParticleMoving == this && ParticleGameServices::HitContact(*collision).m_Time <= 0.001f &&
        g_nPreviousBounces >= 2)
    {
        ComeToRest();
        return;
    }
    m_Flags |= PF_BOUNCED;
    // A negative nm keeps the motion into the surface: with nm -1, (0, -2, 0) against an upward
    // normal stays (0, -2, 0). The particle passes through, so the actor must be ignored.
    // Otherwise it stays solid for the rest of the step.
    if (nm < 0.0f)
        m_Flags |= PF_IGNORE_HIT_ACTOR;
    else
        m_Flags &= ~u32(PF_IGNORE_HIT_ACTOR);
    BouncePhysics(collision, nm, tm, g_fTimeSinceStartOfThisVector);
}

void CParticle::BouncePhysics(const CCollision* collision, float nm, float tm, float& tv)
{
    g_nPreviousBounces++;
    const Intersection::CContact& contact = ParticleGameServices::HitContact(*collision);
    const vector3&                n       = contact.m_Normal;
    // A bounce stops just short of the surface so the next sweep doesn't start inside it; passing
    // through or sliding goes just beyond. A contact at 0.5 gives 0.499 or 0.501.
    const float                   f       = ClampUnit(contact.m_Time + (nm <= 0.0f ? 0.001f : -0.001f));
    const vector3                 part    = m_Displacement * f;
    m_LocalPosition += part;

    // Outside a physics sweep there is no remaining movement to redirect, so only the velocity
    // turns.
    if (g_spParticleMoving != this)
        m_Velocity = ReflectOnSurface(m_Velocity, n, nm, tm);
    else
    {
        vector3 a = m_Acceleration;
        a.y += m_Gravity;
        vector3 unit = n;
        // A very short normal is enlarged before it is normalised. One too short even then is left
        // as it is, which avoids dividing by zero.
        if (unit.LengthSquared() < 1e-7f)
            unit *= 1000000.0f;
        if (unit.LengthSquared() >= 1e-7f)
            unit *= 1.0f / unit.Length();
        const bool accelerates =
            m_Gravity != 0.0f || m_Acceleration.x != 0.0f || m_Acceleration.y != 0.0f || m_Acceleration.z != 0.0f;
        // The curved path is solved only if the time left is known and the acceleration has a part
        // along the normal. A full mirror with nm 1 takes the straight branch.
        if (accelerates && nm != 1.0f && tv >= 0.0f && a.Dot(unit) > 0.0001f)
        {
            // The time at which the curved path covered the part along the normal.
            const vector3 vs = m_Velocity - a * tv;
            // This is half a t squared plus v t minus s, all times 100. With a 2, speed -5 and
            // part -4 along the normal, the values are 100, -500 and 400, the root is 300, and the
            // times are 1 and 4.
            const float   qa = 50.0f * a.Dot(unit);
            const float   qb = 100.0f * vs.Dot(unit);
            const float   qc = -100.0f * part.Dot(unit);
            const float   d  = qb * qb - 4.0f * qa * qc;
            float         t  = 0.0f;
            // Without a real solution t stays 0, and all of the time is left for after the bounce.
            if (d < 0.0f)
                x_printf("Bad values passed into QuadraticFormula by particle collision.\n");
            else
            {
                const float root = x_sqrt(d);
                const float r1   = (-qb - root) / (2.0f * qa);
                const float r2   = (-qb + root) / (2.0f * qa);
                // The earliest time that is not negative is the one of the hit.
                t                = r1 < 0.0f ? r2 : (r2 < 0.0f ? r1 : std::min(r1, r2));
            }
            t               = std::max(t, 0.0f);
            const float rem = tv - t;
            if (rem < 0.0f)
                return;
            const vector3 vr = ReflectOnSurface(vs + a * t, n, nm, tm);
            // Following the numbers above with tv 1.5 and nm 0.5: rem is 0.5, the speed turns from
            // -3 to 1.5, the new displacement is 1 and the final speed 2.5.
            m_Displacement   = vr * rem + a * (0.5f * rem * rem);
            // If the rest of the step would not lift the particle off the surface, it settles.
            if (m_Displacement.Dot(n) <= 0.0f)
            {
                ComeToRestForGood();
                return;
            }
            m_Velocity = vr + a * rem;
            tv         = rem;
        }
        else
        {
            const vector3 rest = m_Displacement - part;
            // Less than 0.01 units of movement is dropped, which also ends the sweep.
            if (rest.LengthSquared() < 0.0001f)
                m_Displacement.Zero();
            else
                m_Displacement = ReflectOnSurface(rest, n, nm, tm);
            m_Velocity = ReflectOnSurface(m_Velocity, n, nm, tm);
            // The velocity was reflected at its end-of-step value, so the time can't be used for a
            // curved path any more in this step.
            tv         = -1.0f;
        }
    }

    // Spin loses as much as the normal speed: nm 0.5 halves it and nm 0 stops it.
    const float keep = std::fabs(nm);
    m_RotVelocity[0] *= keep;
    m_RotVelocity[1] *= keep;
    m_RotVelocityZ *= keep;
    // A bounce that loses speed ends in rest once each axis is below 0.5. With nm and tm both at 1
    // or more the particle never settles here.
    if ((nm < 1.0f || tm < 1.0f) && std::fabs(m_Velocity.x) < 0.5f && std::fabs(m_Velocity.y) < 0.5f &&
        std::fabs(m_Velocity.z) < 0.5f)
        ComeToRestForGood();
}

// Reports what a particle passed on its way from last frame's position to its new one, without
// changing the matrix. It returns 1 only if the particle died, so Advance can stop there.
int CParticle::CollideNonBounce()
{
    const CPartDef& def   = *m_pPartDef;
    CLevel*         level = Level();
    if (!def.Flag(CPartDef::PDF_HAS_COLLISION_LINKS) || !level)
        return 0;
    const CActor* ignored = GetActorFromRoot();
    const vector3 kept    = m_Position;
    const float   radius  = m_Scale.z * def.m_CollisionRadius;
    int           answer  = 0;
    // Each round goes on from the last hit and ignores the actor just struck; after five hits the
    // rest of the way is not examined.
    for (int i = 0; i < 5; i++)
    {
        int  state = 0; // 0: nothing blocks, 1: hit, 2: hit and died
        auto onHit = [&](const CCollision& c)
        {
            const Intersection::CContact& contact    = ParticleGameServices::HitContact(c);
            m_Position                               = ParticleGameServices::HitSourcePosition(c);
            const CCollision*& current               = ParticleGameServices::CurrentCollision(*level);
            const CCollision*  previousCollision     = current;
            current                                  = &c;
            m_pSystem->m_LastCollisionNormal         = contact.m_Normal;
            CActor*                         hitActor = const_cast<CActor*>(ParticleGameServices::HitTarget(c));
            const CParticleCollisionRecord  record{hitActor, contact.m_Normal};
            const CParticleCollisionRecord* previousRecord = m_pCurrentCollision;
            m_pCurrentCollision                            = &record;
            if (hitActor)
                answer = ParticleActorServices::HandleCollisionFromParticle(*hitActor, *this, c);
            if (answer)
                ParticleGameServices::TriggerLinks(*def.m_pLinks, CAUSE_COLLISION, *level, this, &c);
            ignored             = hitActor;
            current             = previousCollision;
            m_pCurrentCollision = previousRecord;
            state               = (m_Flags & PF_ALIVE) ? 1 : 2;
        };
        if (!SweepParticleSphere(*level, ignored, m_Position, m_Matrix.GetTranslation() - m_Position, radius, onHit))
            break;
        if (state == 2)
        {
            // m_Position was only borrowed as the start of the sweeps, so it is put back on both
            // ways out.
            m_Position = kept;
            return 1;
        }
    }
    m_Position = kept;
    return 0;
}

// True means that the particle does not fit. It relies on the level's current collision, which is
// set only while a hit is being handled; without one it answers false.
bool CParticle::ClipToCollisionSurface()
{
    CLevel*           level = Level();
    const CCollision* c     = level ? ParticleGameServices::CurrentCollision(*level) : nullptr;
    if (!c)
        return false;
    const Intersection::CContact& contact = ParticleGameServices::HitContact(*c);
    const vector3&                n       = contact.m_Normal;
    const vector3                 base    = contact.m_Point + n * 0.01f;
    // The probe starts 0.01 above the surface and ends 0.01 below it, so it crosses the surface if
    // there is any at that spot.
    const vector3                 probe   = n * -0.02f;
    // Half the width: x at 2 with z at 3 puts the corners 3 units from the centre.
    const float                   h       = 0.5f * m_Scale.x * m_Scale.z;
    const CActor*                 actor   = ParticleGameServices::HitTarget(*c);

    vector3 corners[4];
    corners[0] = ParticleGameServices::HitUnitTangent(*c) * h;
    corners[1] = -corners[0];
    corners[2] = corners[0];
    // Flipping the component along an axis where the normal is zero keeps the vector in the
    // surface plane. With no such axis the cross product supplies the second direction.
    if (n.y == 0.0f)
        corners[2].y = -corners[2].y;
    else if (n.x == 0.0f)
        corners[2].x = -corners[2].x;
    else if (n.z == 0.0f)
        corners[2].z = -corners[2].z;
    else
        corners[2] = corners[0].Cross(n);
    corners[3] = -corners[2];

    // Without an actor the level answers the same radius-0 probes.
    auto blocked = [&](const vector3& start, const vector3& move)
    {
        if (actor)
            return ParticleActorServices::BlocksSphere(*actor, start, move, 0.0f);
        return ParticleGameServices::SweepSphere(*level, nullptr, start, move, 0.0f, nullptr, nullptr);
    };
    // For each corner the surface below it is probed first, and only if that is missing is the way
    // from the centre out to the corner tested.
    for (const vector3& k : corners)
        if (!blocked(base + k, probe) && !blocked(base, k))
            return true; // the corner hangs over an edge with no wall to stop it
    return false;
}
