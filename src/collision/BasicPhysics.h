// An actor's linear physics record: mass, how gravity, friction and
// elasticity act on it, and its velocity; bouncing off a surface and
// exchanging momentum with another body.
#pragma once

#include "base/x_math.h"

// Used by bouncing and nudging (not the level's gravity).
extern const vector3 DefaultGravity;
constexpr float      DefaultMaxSpeed = 100.0f;

class CBasicPhysics
{
public:
    CBasicPhysics() { m_Velocity.Zero(); }

    // 1e30 or more is immovable (inverse 0); 0 or less weightless (inverse 1e30).
    void SetMass(float m)
    {
        if (m >= 1e30f)
        {
            m_Mass        = 1e30f;
            m_InverseMass = 0.0f;
        }
        else if (m <= 0.0f)
        {
            m_Mass        = 0.0f;
            m_InverseMass = 1e30f;
        }
        else
        {
            m_Mass        = m;
            m_InverseMass = 1.0f / m;
        }
    }
    bool IsMovable() const { return m_Mass > 0.0f && m_Mass < 1e30f; }

    // Scales the velocity down to the maximum speed.
    void CorrectSpeed();
    // After a contact with surface normal n (away from the surface); other
    // may be null. Returns the elasticity.
    float BounceBack(const CBasicPhysics* other, const vector3& n, float friction, float elasticity);
    // Momentum exchange with other along n.
    float Nudge(CBasicPhysics& other, const vector3& n, float friction, float elasticity);

    float   m_Mass          = 1e30f;
    float   m_InverseMass   = 0.0f;
    float   m_GravityEffect = 0.0f;
    float   m_MaxSpeed      = DefaultMaxSpeed;
    float   m_Friction      = 0.0f;
    float   m_Elasticity    = 0.0f;
    vector3 m_Velocity;

private:
    void ApplyFriction(const vector3& n, float friction);
};
