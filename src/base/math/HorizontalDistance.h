// Distances in the ground plane: x and z, the height ignored.
#pragma once

#include "base/x_math.h"

#include <cmath>

inline float HorizontalDistanceSquared(const vector3& a, const vector3& b)
{
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

inline float HorizontalDistance(const vector3& a, const vector3& b)
{
    return std::sqrt(HorizontalDistanceSquared(a, b));
}
