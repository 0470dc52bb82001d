// An actor's angular physics, per axis X, Y, Z.
#pragma once

#include "base/x_math.h"

class CAngularPhysics
{
public:
    CAngularPhysics()
    {
        for (int i = 0; i < 3; i++)
            m_MaxSpeed[i] = X_PI * 2.0f;
    }

    float m_Inertia[3]       = {0.0f, 0.0f, 0.0f};
    float m_MaxSpeed[3]      = {0.0f, 0.0f, 0.0f}; // radians per second
    float m_Friction[3]      = {0.0f, 0.0f, 0.0f};
    float m_Spring[3]        = {0.0f, 0.0f, 0.0f};
    float m_Velocity[3]      = {0.0f, 0.0f, 0.0f}; // radians per second
    float m_NegativeLimit[3] = {0.0f, 0.0f, 0.0f};
    float m_PositiveLimit[3] = {0.0f, 0.0f, 0.0f};
    float m_LimitBounce[3]   = {0.0f, 0.0f, 0.0f};
    float m_Torque[3]        = {0.0f, 0.0f, 0.0f};
};
