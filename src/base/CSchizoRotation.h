// Rotation angles (pitch, yaw, roll in radians) built from a quaternion.
#pragma once

#include "base/x_math.h"

class CSchizoRotation
{
public:
    CSchizoRotation() : m_Angles(0.0f, 0.0f, 0.0f) {}
    explicit CSchizoRotation(const quaternion& q) : m_Angles(BuildAngles(q)) {}

    static radian3 BuildAngles(const quaternion& q);
    static void    TestAll();

    radian3 m_Angles;
};
