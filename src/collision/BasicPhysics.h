// An actor's linear physics record.
#pragma once

#include "base/x_math.h"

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

    float   m_Mass          = 1e30f;
    float   m_InverseMass   = 0.0f;
    float   m_GravityEffect = 0.0f;
    float   m_MaxSpeed      = 0.0f;
    float   m_Friction      = 0.0f;
    float   m_Elasticity    = 0.0f;
    vector3 m_Velocity;
};
