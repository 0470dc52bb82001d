#include "collision/BasicPhysics.h"

#include "game/Game.h"

const vector3 DefaultGravity(0.0f, -9.8f, 0.0f);

namespace
{
float PhysicsFrameTime() { return g_Game ? g_Game->m_FrameTime : 0.0f; }
} // namespace

void CBasicPhysics::CorrectSpeed()
{
    const float l2 = m_Velocity.LengthSquared();
    if (l2 > m_MaxSpeed * m_MaxSpeed)
        m_Velocity *= m_MaxSpeed / x_sqrt(l2);
}

// Friction slows the tangential velocity of a body pressing onto the
// surface, by its load over the frame, down to rest but never backwards.
void CBasicPhysics::ApplyFriction(const vector3& n, float friction)
{
    const float w = m_Mass * m_GravityEffect * DefaultGravity.Dot(n);
    if (!(w < 0.0f) || friction == 0.0f)
        return;
    const vector3 vt = m_Velocity - n * m_Velocity.Dot(n);
    const float   l  = vt.Length();
    if (!(l > 0.0f))
        return;
    const float d = -friction * w * m_InverseMass * PhysicsFrameTime();
    m_Velocity -= vt;
    if (d < l)
        m_Velocity += vt * ((l - d) / l);
}

float CBasicPhysics::BounceBack(const CBasicPhysics* other, const vector3& n, float friction, float elasticity)
{
    const float   vdotn = m_Velocity.Dot(n);
    const vector3 vn    = n * vdotn;
    const vector3 on    = other ? n * other->m_Velocity.Dot(n) : vector3(0.0f, 0.0f, 0.0f);
    ApplyFriction(n, friction);
    if (vdotn < 0.0f)
        m_Velocity -= vn * (1.0f + elasticity);
    m_Velocity += on * elasticity;
    return elasticity;
}

float CBasicPhysics::Nudge(CBasicPhysics& other, const vector3& n, float friction, float elasticity)
{
    if (m_Mass <= 0.0f || other.m_InverseMass == 0.0f)
    {
        if (m_InverseMass == 0.0f)
            return 0.0f;
        BounceBack(&other, n, friction, elasticity);
        return elasticity;
    }
    if (m_InverseMass == 0.0f)
    {
        other.BounceBack(this, -n, friction, 1.0f);
        return 0.0f;
    }
    const float a = m_Velocity.Dot(n);
    const float b = other.m_Velocity.Dot(n);
    if (!(a < 0.0f && b >= a))
        return 0.0f;
    const float a2 = a + 2.0f * (b - a) / (1.0f + m_Mass / other.m_Mass);
    const float b2 = b - 2.0f * (b - a) / (1.0f + other.m_Mass / m_Mass);
    m_Velocity += n * (a2 * elasticity - a);
    other.m_Velocity += n * (b2 - b);
    const float result = a2 < 0.0f ? -1.0f : elasticity;
    if (friction != 0.0f)
    {
        ApplyFriction(n, friction);
        other.ApplyFriction(n, friction);
    }
    return result;
}
