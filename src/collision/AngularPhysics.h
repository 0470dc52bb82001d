// An actor's angular physics, per axis X, Y, Z: an axis is simulated while
// 0 < inertia < 1e30.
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

    // Advances the speeds by the frame's torques, springs, friction and
    // limits, given the actor's angles; clears the torques.
    void Update(const radian3& angles, float dt);
    void CorrectSpeed();
    // 0 or less sets 2 pi.
    void  SetMaxSpeedX(float s) { SetMaxSpeed(0, s); }
    void  SetMaxSpeedY(float s) { SetMaxSpeed(1, s); }
    void  SetMaxSpeedZ(float s) { SetMaxSpeed(2, s); }
    void  SetSpringX(float k) { m_Spring[0] = k / (X_PI / 2.0f); }
    void  SetSpringY(float k) { m_Spring[1] = k / (X_PI / 2.0f); }
    void  SetSpringZ(float k) { m_Spring[2] = k / (X_PI / 2.0f); }
    float SpringX() const { return m_Spring[0] * (X_PI / 2.0f); }
    float SpringY() const { return m_Spring[1] * (X_PI / 2.0f); }
    float SpringZ() const { return m_Spring[2] * (X_PI / 2.0f); }

    float m_Inertia[3]       = {0.0f, 0.0f, 0.0f};
    float m_MaxSpeed[3]      = {0.0f, 0.0f, 0.0f}; // radians per second
    float m_Friction[3]      = {0.0f, 0.0f, 0.0f};
    float m_Spring[3]        = {0.0f, 0.0f, 0.0f}; // stored divided by pi/2
    float m_Velocity[3]      = {0.0f, 0.0f, 0.0f}; // radians per second
    float m_NegativeLimit[3] = {0.0f, 0.0f, 0.0f};
    float m_PositiveLimit[3] = {0.0f, 0.0f, 0.0f};
    float m_LimitBounce[3]   = {0.0f, 0.0f, 0.0f};
    float m_Torque[3]        = {0.0f, 0.0f, 0.0f}; // gathered during the frame

private:
    void SetMaxSpeed(int axis, float s) { m_MaxSpeed[axis] = s > 0.0f ? s : X_PI * 2.0f; }
};
