// One shape of an actor's collision geometry, in the actor's unscaled space.
// Only spheres exist so far; the shape kinds come with the collision code.
#pragma once

#include "base/x_math.h"

class CCollisionPart
{
public:
    CCollisionPart(const vector3& position, float radius) : m_Position(position), m_Radius(radius) {}
    virtual ~CCollisionPart() {}
    // Sizes the part from its shape.
    virtual void SetRadius() {}

    vector3 m_Position;
    float   m_Radius;
};
