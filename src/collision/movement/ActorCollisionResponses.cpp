// What two actors do when one moves into the other: collision status,
// ground, bounce and damage behaviours, the collision cause, pickup by
// touch, carriers, and the exchange of momentum (nudge, bounce back, shove,
// crush, spinning objects).
#include "actors/Actor.h"
#include "actors/behaviours/ActorCarrier.h"
#include "actors/behaviours/BounceBehaviour.h"
#include "actors/behaviours/DamageBehaviour.h"
#include "collision/AngularPhysics.h"
#include "collision/BasicPhysics.h"
#include "collision/Collision.h"
#include "collision/movement/CollisionResponse.h"
#include "collision/physics/GroundInfo.h"
#include "collision/physics/GroundStepper.h"
#include "game/Game.h"
#include "game/level/Level.h"
#include "render/Material.h"

namespace
{
float FrameTime() { return g_Game ? g_Game->m_FrameTime : 0.0f; }
bool  Meets(u32 a, u32 b) { return (a & b) != 0; }
u32   Lists(const CActor& a) { return u32(a.m_TypeFlags); }

bool IsSolidPair(const CActor& m, const CActor& o)
{
    // Not symmetric: the solid mask consulted is the mover's, while a ghost or ignore mask on
    // either side rules the pair out. Callers that need both directions ask twice with the
    // arguments swapped.
    return m.Collides() && o.Collides() && Meets(Lists(o), m.m_SolidMask) &&
           !Meets(Lists(m), o.m_GhostMask | o.m_IgnoreMask) && !Meets(Lists(o), m.m_GhostMask | m.m_IgnoreMask);
}

const CBounceBehaviour* Bouncer(const CActor& a)
{
    return a.FindPresentBehaviour<CBounceBehaviour>(CActorBehaviour::KIND_UPDATED, CActor::STATE_HAS_BOUNCER);
}

// The actor's bounce behaviour when it may bounce the other now.
const CBounceBehaviour* ReadyBouncer(const CActor& a, const CActor& other)
{
    const CBounceBehaviour* b = Bouncer(a);
    // A bouncer that is switched off, still waiting, or not meant for the other's lists counts as
    // absent.
    if (!b || (a.m_PublicSettings & CActor::PUBLIC_OWN_BOUNCE_OFF) || b->m_WaitTime > 0.0f ||
        !Meets(Lists(other), b->m_TypeMask))
        return nullptr;
    return b;
}

void Damage(CActor& a, CActor& other)
{
    CDamageBehaviour* d = CDamageBehaviour::Find(a);
    if (d && !(a.m_PublicSettings & CActor::PUBLIC_OWN_DAMAGE_OFF) && d->DoesDamageTo(other))
        d->Apply(a, other, FrameTime());
}

void RaiseCollisionCause(CActor& a, CActor& other, const CCollision& c)
{
    CLevel*           level    = a.m_pLevel;
    // Handling the cause may lead to further collisions, so the previous one is kept on the stack
    // and put back afterwards; c must outlive the call because the level holds its address.
    const CCollision* previous = level ? level->m_pCurrentCollision : nullptr;
    if (level)
        level->m_pCurrentCollision = &c;
    a.HandleCause(CAUSE_COLLISION, &other, &c);
    if (level)
        level->m_pCurrentCollision = previous;
}

float MaterialFriction(const CCollision& c, const CActor& other)
{
    // A negative material friction means the material sets none, and the other actor's own value
    // is used.
    if (c.m_Material && c.m_Material->m_Friction >= 0.0f)
        return c.m_Material->m_Friction;
    return other.m_pPhysics ? other.m_pPhysics->m_Friction : 0.0f;
}

vector3 ReasonableInertia(const CAngularPhysics* p)
{
    if (!p)
        return vector3(1e30f, 1e30f, 1e30f);
    // Axes without a positive inertia get 1e30, so they hardly yield to a hit; ResolveSpinning
    // tests against the same number to leave their spin alone.
    return vector3(p->m_Inertia[0] > 0.0f ? p->m_Inertia[0] : 1e30f, p->m_Inertia[1] > 0.0f ? p->m_Inertia[1] : 1e30f,
                   p->m_Inertia[2] > 0.0f ? p->m_Inertia[2] : 1e30f);
}

// The elastic contact of O with spinning S; 'to' when S was hit by O.
bool ResolveSpinning(CActor& s, CActor& o, const vector3& point, const vector3& n, bool to)
{
    const vector3 axes[3] = {s.XAxisInWorld(), s.YAxisInWorld(), s.ZAxisInWorld()};
    const vector3 r       = point - s.m_Position;
    float         rk[3];
    vector3       tk[3];
    for (int k = 0; k < 3; k++)
    {
        // For each axis, rk is the distance of the contact from that axis and tk the direction in
        // which the contact moves when S turns about it. A contact on the axis itself has no such
        // direction and gets zero.
        const vector3 across = r - axes[k] * r.Dot(axes[k]);
        rk[k]                = across.Length();
        tk[k]                = rk[k] > 0.0f ? axes[k].Cross(across) * (1.0f / rk[k]) : vector3(0.0f, 0.0f, 0.0f);
    }
    const float   m    = o.m_pPhysics && o.m_pPhysics->m_Mass != 0.0f ? o.m_pPhysics->m_Mass : 1e30f;
    const vector3 iv   = ReasonableInertia(s.m_pAngularPhysics);
    const float   I[3] = {iv.x, iv.y, iv.z};
    const float   v    = o.m_pPhysics ? o.m_pPhysics->m_Velocity.Dot(n) : 0.0f;
    float         w[3] = {0.0f, 0.0f, 0.0f};
    if (s.m_pAngularPhysics)
        for (int k = 0; k < 3; k++)
            w[k] = s.m_pAngularPhysics->m_Velocity[k];
    float a[3], K = 0.0f, vs = 0.0f;
    for (int k = 0; k < 3; k++)
    {
        // a is the speed along the normal that one unit of spin gives the contact, vs the
        // surface's present speed along it, and K the inverse of the mass that S seems to have
        // there.
        a[k] = tk[k].Dot(n) * rk[k];
        K += a[k] * a[k] / I[k];
        vs += w[k] * a[k];
    }
    // One-dimensional elastic impact of mass m on mass 1/K. With m = 2, K = 0.5, v = -4 and vs = 0
    // the two are equal, so v2 is 0 and the whole speed passes into the spin.
    const float v2 = (v * (m * K - 1.0f) + 2.0f * vs) / (1.0f + m * K);
    if (v * vs > 0.0f && __builtin_fabsf(vs) > __builtin_fabsf(v))
    {
        // The surface runs ahead: a rider's weight turns it instead.
        const CActorCarrier* carried = CActorCarrier::Find(o);
        if (to && carried && carried->m_pCarrier == &s && m < 1e30f && s.m_pAngularPhysics && s.m_pLevel)
            for (int k = 0; k < 3; k++)
                if (I[k] < 1e30f)
                    s.m_pAngularPhysics->m_Torque[k] +=
                        FrameTime() * rk[k] * m * s.m_pLevel->m_Properties.m_Gravity.Dot(tk[k]);
        return false;
    }
    // Replaces the speed along the normal by v2 times the elasticity and leaves the speed along
    // the surface unchanged.
    if (m < 1e30f && o.m_pPhysics)
        o.m_pPhysics->m_Velocity += n * (v2 * o.m_pPhysics->m_Elasticity - v);
    // When S itself moved into O, its spin reacts just for actors with PUBLIC_TESTS_TURNS.
    if (s.m_pAngularPhysics && (to || (s.m_PublicSettings & CActor::PUBLIC_TESTS_TURNS)))
        for (int k = 0; k < 3; k++)
            if (I[k] < 1e30f)
                s.m_pAngularPhysics->m_Velocity[k] = w[k] + (m * a[k] / I[k]) * (v - v2);
    // Tells Nudge whether to shove the spinning actor as well, which needs a mover of finite mass.
    return to && m < 1e30f;
}
} // namespace

// Returns bits for m_CollisionStatus: 2 for a surface facing upwards enough, 8 for one between the
// two limits, and 0 below the ceiling limit. An immovable other adds 1 to the first or 4 to the
// second, giving 3 or 12. One of the two normals is enough to pass a limit, so a contact on an
// edge can still count as a floor.
u8 CActor::DetermineCollisionStatus(const CActor&, const CActor& other, const CCollision& c)
{
    const float ny     = c.m_Contact.m_Normal.y;
    const float fy     = c.FaceNormal().y;
    const bool  ground = (other.m_PublicSettings & PUBLIC_IMMOVABLE) != 0;
    if (ny >= Cosine_SlopeToConsiderWall || fy >= Cosine_SlopeToConsiderWall)
        return ground ? 3 : 2;
    if (ny < Cosine_SlopeToConsiderCeiling && fy < Cosine_SlopeToConsiderCeiling)
        return 0;
    return ground ? 12 : 8;
}

void CActor::HandleCollisionToActor(CActor& other, CCollision& c, CCollisionResponse& response)
{
    const bool solid = IsSolidPair(*this, other);
    // Kept apart from the response because a successful bounce clears m_KeepMoving to skip the
    // momentum exchange below, not to end the slide; the value is written back at the end.
    bool       keep  = response.m_KeepMoving != 0;
    if (solid)
    {
        if (CGroundInfo* ground = CGroundInfo::Find(*this); ground && ground->m_Tracking)
            ground->Consider(c);
        m_CollisionStatus |= DetermineCollisionStatus(*this, other, c);
        if (const CBounceBehaviour* b = ReadyBouncer(*this, other))
            if (b->Bounce(*this, other, c))
                response.m_KeepMoving = 0;
    }
    Damage(*this, other);
    if (solid && response.m_KeepMoving)
    {
        float r;
        if (response.m_Push || Meets(other.m_SolidMask, Lists(*this)))
            r = Nudge(other, c, response.m_Push != 0);
        else
            r = BounceBack(other, c);
        // The slide goes on if the exchange reports a positive result, or if at least 0.0001 of
        // the remaining movement runs along the surface. An actor that BounceBack answers with -1
        // can therefore still slide.
        keep = r > 0.0f || __builtin_fabsf(c.UnitTangent().Dot(c.LeftOverMovement())) >= 1e-4f;
    }
    // Riding needs a carrier from list 0x100 and a pair that is solid in both directions.
    if (solid && (Lists(other) & 0x100) && IsSolidPair(other, *this) && ShouldBeCarriedBy(other, c))
    {
        CActorCarrier::AddCarrierInfo(*this);
        CActorCarrier::SetCarrier(*this, &other);
    }
    RaiseCollisionCause(*this, other, c);
    // Tested after the cause has been raised, so an actor that its handlers have hidden is not
    // picked up. Both sides must then agree.
    if ((Lists(*this) & 0x200) && !(Lists(other) & 0x102) && !IsHidden() && !other.IsHidden())
    {
        if (CanBePickedUp(other) && other.CanPickUp(*this))
            other.PickUp(*this);
        else
            HandleNotBeingPickedUp(other);
    }
    response.m_KeepMoving = keep ? 1 : 0;
}

bool CActor::HandleCollisionFromActor(CActor& mover, const CCollision& c)
{
    // Becomes false when this actor bounced the mover or was picked up by it. Here the bounce
    // counts whatever Bounce returns.
    bool result = true;
    if (const CBounceBehaviour* b = ReadyBouncer(*this, mover))
    {
        b->Bounce(*this, mover, c);
        result = false;
    }
    Damage(*this, mover);
    RaiseCollisionCause(*this, mover, c);
    if (!IsHidden() && (Lists(*this) & 0x200))
    {
        if (CanBePickedUp(mover) && mover.CanPickUp(*this))
        {
            mover.PickUp(*this);
            result = false;
        }
        else
            HandleNotBeingPickedUp(mover);
    }
    return result;
}

void CActor::HandleEntryByActor(CActor& other)
{
    if (!IsHidden())
        HandleCause(CAUSE_ENTRY, &other, nullptr);
    // Looked up after the cause, whose handlers may have changed the behaviours. Being hidden
    // suppresses the cause but not the entry damage.
    CDamageBehaviour* d = CDamageBehaviour::Find(*this);
    if (d && !(m_PublicSettings & PUBLIC_OWN_DAMAGE_OFF) && d->DoesDamageTo(other))
        d->ApplyEntryDamage(*this, other);
}

void CActor::HandleExitByActor(CActor& other)
{
    if (!IsHidden())
        HandleCause(CAUSE_EXIT, &other, nullptr);
}

bool CActor::ShouldBeCarriedBy(const CActor& carrier, const CCollision& c) const
{
    const vector3& n = c.m_Contact.m_Normal;
    if (n.y < 0.01f)
        return false;
    if (const CGroundStepper* s = CGroundStepper::Find(*this); s && s->m_Stepping)
        return true;
    const vector3 zero(0.0f, 0.0f, 0.0f);
    const vector3 v  = m_pPhysics ? m_pPhysics->m_Velocity : zero;
    const vector3 cv = carrier.m_pPhysics ? carrier.m_pPhysics->m_Velocity : zero;
    // Refuses an actor that leaves the surface faster than 0.2. With an upward normal, rising at 3
    // from a carrier rising at 2 gives 1 and fails, while falling at 5 onto a resting one gives -5
    // and passes.
    return (v - cv).Dot(n) <= 0.2f;
}

float CActor::BounceBack(CActor& other, const CCollision& c)
{
    if (!m_pPhysics || m_pPhysics->m_InverseMass == 0.0f)
        return -1.0f;
    // Both factors are products of the two sides, so a zero on either side removes the effect:
    // elasticities of 0.5 and 0.5 give 0.25.
    const float friction   = MaterialFriction(c, other) * m_pPhysics->m_Friction;
    const float elasticity = (other.m_pPhysics ? other.m_pPhysics->m_Elasticity : 0.0f) * m_pPhysics->m_Elasticity;
    return m_pPhysics->BounceBack(other.m_pPhysics, c.m_Contact.m_Normal, friction, elasticity);
}

float CActor::Nudge(CActor& other, const CCollision& c, bool push)
{
    const vector3& n          = c.m_Contact.m_Normal;
    const float    friction   = MaterialFriction(c, other) * (m_pPhysics ? m_pPhysics->m_Friction : 0.0f);
    const float    elasticity = other.m_pPhysics ? other.m_pPhysics->m_Elasticity : 0.0f;
    const bool     mine       = m_pAngularPhysics != nullptr;
    const bool     theirs     = other.m_pAngularPhysics && !(other.m_PublicSettings & PUBLIC_HEAVY_PUSHER);
    if (mine || theirs)
    {
        // With spin on one side, that side's solver decides; when both spin, nothing is exchanged
        // and 0 is returned.
        if (theirs && !mine)
        {
            const CActorCarrier* carried = CActorCarrier::Find(*this);
            // The actor was riding on the spinning one just before, so this contact must not hit
            // it again.
            if (carried && carried->m_PreviousCarrier == &other)
                return 0.0f;
            if (ResolveCollisionToSpinningObject(*this, other, c.m_Contact.m_Point, n, push))
                other.GetShoved(c.LeftOverMovement(), this, &n);
        }
        else if (mine && !theirs)
        {
            if (ResolveCollisionFromSpinningObject(*this, other, c.m_Contact.m_Point, n, push))
                other.GetShoved(c.LeftOverMovement(), this, &n);
        }
        return 0.0f;
    }
    const bool otherMovable = other.IsMovable();
    // IsMovable is asked first because the mass comparison uses m_pPhysics, which a movable actor
    // is sure to have. A heavy pusher of mass 50 qualifies against 10, one of 49 does not.
    if (!IsMovable() || push ||
        (otherMovable && (m_PublicSettings & PUBLIC_HEAVY_PUSHER) &&
         m_pPhysics->m_Mass >= 5.0f * other.m_pPhysics->m_Mass))
    {
        if (otherMovable)
        {
            // The normal is reversed because the other actor takes the impact from its own side;
            // the mover keeps its velocity.
            other.m_pPhysics->BounceBack(m_pPhysics, -n, friction, elasticity);
            other.GetShoved(c.LeftOverMovement(), this, &n);
        }
        return 0.0f;
    }
    // Both actors must take part in the exchange, and the other must be movable, solid towards
    // this one, not held, and not a heavy pusher of at least five times the mass. Otherwise this
    // actor alone bounces back.
    if ((m_PublicSettings & PUBLIC_EXCHANGES_MOMENTUM) && (other.m_PublicSettings & PUBLIC_EXCHANGES_MOMENTUM) &&
        otherMovable && Meets(other.m_SolidMask, Lists(*this)) && !(other.m_PublicSettings & PUBLIC_HELD) &&
        !((other.m_PublicSettings & PUBLIC_HEAVY_PUSHER) && other.m_pPhysics->m_Mass >= 5.0f * m_pPhysics->m_Mass))
        return m_pPhysics->Nudge(*other.m_pPhysics, n, friction, m_pPhysics->m_Elasticity);
    return BounceBack(other, c);
}

bool CActor::ResolveCollisionToSpinningObject(CActor& mover, CActor& other, const vector3& point, const vector3& normal,
                                              bool)
{
    return ResolveSpinning(other, mover, point, normal, true);
}

// The spun actor is never shoved from here.
bool CActor::ResolveCollisionFromSpinningObject(CActor& mover, CActor& other, const vector3& point,
                                                const vector3& normal, bool)
{
    ResolveSpinning(mover, other, point, normal, false);
    return false;
}

void CActor::GetShoved(const vector3& shove, CActor* shover, const vector3* normal)
{
    if ((m_PublicSettings & PUBLIC_HELD) || !IsMovable())
        return;
    m_PrivateFlags |= PRIVATE_SHOVE_PENDING;
    m_Pusher      = shover;
    // Taken before the new shove is added: a negative value means that it works against what is
    // still pending, as when the actor is squeezed from two sides. A pending (0.2, 0, 0) and a
    // shove of (-0.1, 0, 0) give -0.02.
    const float s = shove.Dot(m_Shove);
    m_Shove += shove;
    // Adds a gap of 0.01 against the normal, to get clear of the shover.
    if (normal)
        m_Shove -= *normal * 0.01f;
    if (s < 0.0f && (m_PublicSettings & PUBLIC_PUSH_OUT_CHECK) &&
        (!shover || (shover->m_PublicSettings & PUBLIC_MAY_PUSH)))
    {
        if (shover)
            shover->HandleCrushingOther(*this);
        HandleBeingCrushed(shover);
        return;
    }
    // Moves as a push, so that actors in the way are pushed on in turn. If blocked, the shove
    // stays pending and the next one adds to it.
    if (Move(m_Shove, nullptr, true))
        ClearShove();
}
