/*
 * Gives the region its cylinder collision part on the first Setup and none on later ones.
 */
#include "world/CylinderRegion.h"

#include "collision/CollisionGeometry.h"

void CCylinderRegion::Setup()
{
    const bool first = !(m_PrivateFlags & PRIVATE_SET_UP);
    CRegion::Setup();
    if (!first)
        return;
    m_pCollisionGeometry->AddCylinderPart(ShapeSize(), *this);
    ResetScale();
}
