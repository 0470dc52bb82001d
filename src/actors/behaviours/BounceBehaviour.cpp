/*
 * Rebuilds the velocity of an actor that touches a bouncer. Bounce filters by type and applies the
 * stored details plus an optional nudge, while Apply can be called directly with other details.
 * Apply picks three axes, splits the velocity along them, scales, kicks and limits the parts, then
 * puts them back together in world space.
 */
#include "actors/behaviours/BounceBehaviour.h"

#include "actors/Actor.h"
#include "base/x_math.h"
#include "collision/BasicPhysics.h"
#include "collision/Collision.h"
#include "game/Game.h"

const char  CBounceBehaviour::m_IdPlaceholder = 0;
const void* CBounceBehaviour::m_Id            = &CBounceBehaviour::m_IdPlaceholder;

namespace
{
// A true result also guarantees that m_pPhysics is set, which Apply relies on.
bool Movable(const CActor& actor)
{
    return !(actor.m_PublicSettings & CActor::PUBLIC_HELD) && actor.m_pPhysics &&
           actor.m_pPhysics->m_InverseMass != 0.0f;
}

vector3 NormalizedOr(const vector3& v, const vector3& fallback)
{
    // Avoids dividing by a length near zero, as when two actors share a position.
    return v.LengthSquared() < 1e-25f ? fallback : v * (1.0f / v.Length());
}

} // namespace

CBounceBehaviour* CBounceBehaviour::AddBouncer(CActor& actor)
{
    return actor.FindOrAddBehaviour<CBounceBehaviour>(KIND_UPDATED, CActor::STATE_HAS_BOUNCER);
}

bool CBounceBehaviour::Bounce(CActor& bouncer, CActor& actor, const CCollision& collision) const
{
    if (!(u32(actor.m_TypeFlags) & m_TypeMask) || !Movable(actor))
        return false;
    // With APPLY_NONE this changes nothing, yet the nudge is still sent and Bounce still returns
    // true.
    Apply(bouncer, actor, collision, m_Details);
    if (m_NudgeFlags)
        actor.HandleNudge(m_NudgeFlags, m_NudgeStrength);
    return true;
}

void CBounceBehaviour::Apply(CActor& bouncer, CActor& actor, const CCollision& collision, const CDetails& details) const
{
    if (details.application == APPLY_NONE || !Movable(actor))
        return;
    vector3 a1(0.0f, 0.0f, 0.0f), a2(0.0f, 0.0f, 0.0f), a3(0.0f, 0.0f, 0.0f);
    switch (details.frame)
    {
    case FRAME_LEVEL:
        a1 = CActor::m_XAxis;
        a2 = CActor::m_YAxis;
        a3 = CActor::m_ZAxis;
        break;
    case FRAME_BOUNCER:
        a1 = bouncer.XAxisInWorld();
        a2 = bouncer.YAxisInWorld();
        a3 = bouncer.ZAxisInWorld();
        break;
    case FRAME_SURFACE:
        a2 = collision.m_Contact.m_Normal;
        a3 = -collision.UnitTangent();
        a1 = Cross(a2, a3);
        break;
    case FRAME_AWAY:
    case FRAME_AWAY_LEVEL:
    {
        vector3 away = actor.m_Position - bouncer.m_Position;
        if (details.frame == FRAME_AWAY_LEVEL)
            away.y = 0.0f;
        // The axes are built in order: a3, then a1 from it, then a2 from both. If away is (0, 5,
        // 0), a3 is (0, 1, 0), the cross product with the Y axis vanishes and a1 falls back to the
        // X axis.
        a3 = NormalizedOr(away, CActor::m_ZAxis);
        a1 = NormalizedOr(Cross(CActor::m_YAxis, a3), CActor::m_XAxis);
        a2 = Cross(a3, a1);
        break;
    }
    }
    const vector3& v = actor.m_pPhysics->m_Velocity;
    // A multiplier of 1 keeps a part, 0 removes it and a negative one reverses it: -6 along a2
    // times -0.5 gives 3.
    vector3 u(Dot(v, a1) * details.multiplier.x, Dot(v, a2) * details.multiplier.y, Dot(v, a3) * details.multiplier.z);
    if (details.application == APPLY_KICK)
        u += details.kick;
    else if (details.application == APPLY_BY_MASS)
    {
        // A kick of 10 adds 20 at mass 50 and 5 at mass 200.
        if (actor.m_pPhysics->m_Mass > 0.0f)
            u += details.kick * (100.0f / actor.m_pPhysics->m_Mass);
    }
    else if (details.application == APPLY_MOVE)
    {
        // Here the kick is a speed, turned into a displacement for this frame; without a game it
        // moves nothing. The velocity is still scaled by the multiplier but skips the limits
        // below.
        float frameTime = g_Game ? g_Game->m_FrameTime : 0.0f;
        actor.m_Movement += (a1 * details.kick.x + a2 * details.kick.y + a3 * details.kick.z) * frameTime;
    }
    if (details.application != APPLY_MOVE)
    {
        for (int i = 0; i < 3; i++)
            if (details.limit[i] > 0.0f)
                u[i] = x_ClampMagnitude(u[i], details.limit[i]);
        // Measured after the per-axis limits. Scaling all parts together keeps the direction: (6,
        // 0, 8) with a maximum of 5 becomes (3, 0, 4).
        float length = u.Length();
        if (details.maximumSpeed > 0.0f && length > details.maximumSpeed)
            u *= details.maximumSpeed / length;
    }
    actor.m_pPhysics->m_Velocity = a1 * u.x + a2 * u.y + a3 * u.z;
}

void CBounceBehaviour::Update(CActor&, float dt)
{
    if (m_WaitTime > 0.0f)
    {
        m_WaitTime -= dt;
        if (m_WaitTime < 0.0f)
            m_WaitTime = 0.0f;
    }
}
