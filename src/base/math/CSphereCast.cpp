/*
 * Stores a sweep's start, radius and displacement as given, without checks.
 */
#include "base/math/CSphereCast.h"

CSphereCast::CSphereCast(const vector3& start, float radius, const vector3& displacement)
    : m_Start(start), m_Radius(radius), m_Displacement(displacement)
{
}
