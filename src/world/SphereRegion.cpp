/*
 * Gives the region its collision shape on the first Setup only: a plain radius when all three
 * sides match, else half the longest side plus an ellipsoid part.
 */
#include "world/SphereRegion.h"

#include "collision/CollisionGeometry.h"

#include <algorithm>

void CSphereRegion::Setup()
{
    const bool first = !(m_PrivateFlags & PRIVATE_SET_UP);
    CRegion::Setup();
    if (!first)
        return;
    const vector3 size = ShapeSize();
    if (size.x == size.y && size.y == size.z)
        SetCollision(size.x * 0.5f, 1);
    else
    {
        SetCollision(std::max({size.x, size.y, size.z}) * 0.5f, 0);
        m_pCollisionGeometry->AddEllipsoidPart(size * 0.5f, *this);
    }
    ResetScale();
}
