/*
 * Gives the region its box collision part on the first Setup and none on later ones.
 */
#include "world/BoxRegion.h"

#include "collision/CollisionGeometry.h"

void CBoxRegion::Setup()
{
    const bool first = !(m_PrivateFlags & PRIVATE_SET_UP);
    CRegion::Setup();
    if (!first)
        return;
    m_pCollisionGeometry->AddBoxPart(ShapeSize(), *this);
    ResetScale();
}
