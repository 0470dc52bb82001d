// The query record of a moving sphere (collision casts it). Only its start, radius and
// displacement exist so far; the box that bounds a sweep reads them in this
// order.
#pragma once

#include "base/x_math.h"

class CSphereCast
{
public:
    CSphereCast() = default;
    CSphereCast(const vector3& start, float radius, const vector3& displacement);

    vector3 m_Start;
    float   m_Radius;
    vector3 m_Displacement;
};
