#include "collision/parts/OctreeCollisionPart.h"

#include "base/math/CSphereCast.h"
#include "collision/Collision.h"
#include "collision/octree/CollisionOctree.h"

void COctreeCollisionPart::SetRadius() { m_Radius = m_Octree->Radius(); }

bool COctreeCollisionPart::FindCollision(CCollision& result, const vector3& start, const vector3& movement,
                                         float radius) const
{
    bool hit;
    if (radius != 0.0f)
        hit = m_Octree->FindCollisionFromSphere(result, CSphereCast(start, radius, movement));
    else
        hit = m_Octree->FindCollisionFromRay(result, start, movement);
    if (hit && result.m_Face)
        m_Octree->SetMaterial(result);
    return hit;
}

bool COctreeCollisionPart::FindBetterCollision(CCollision& result, const vector3& start, const vector3& movement,
                                               float radius) const
{
    bool hit;
    if (radius != 0.0f)
        hit = m_Octree->FindBetterCollisionFromSphere(result, CSphereCast(start, radius, movement));
    else
        hit = m_Octree->FindBetterCollisionFromRay(result, start, movement);
    if (hit && result.m_Face)
        m_Octree->SetMaterial(result);
    return hit;
}

float COctreeCollisionPart::SignedDistanceToBoundary(const vector3& p) const
{
    return m_Octree->SignedDistanceToBoundary(p);
}

bool COctreeCollisionPart::ContainsPoint(const vector3& p) const
{
    const CollisionOctree::CBounds& b = m_Octree->m_Bounds;
    if (p.x < b.m_Min.x || p.y < b.m_Min.y || p.z < b.m_Min.z || p.x > b.m_Max.x || p.y > b.m_Max.y || p.z > b.m_Max.z)
        return false;
    CCollision  c;
    const float above = b.m_Max.y + 1.0f, below = b.m_Min.y - 1.0f;
    if (!m_Octree->FindCollisionFromRay(c, vector3(p.x, above, p.z), vector3(0.0f, p.y - above, 0.0f)))
        return false;
    return m_Octree->FindCollisionFromRay(c, vector3(p.x, below, p.z), vector3(0.0f, p.y - below, 0.0f));
}

bool COctreeCollisionPart::TestIntersectionWithSphere(const vector3& centre, float radius) const
{
    return m_Octree->SignedDistanceToBoundary(centre) < radius;
}

bool COctreeCollisionPart::FindIntersectionWithSphere(vector3& point, const vector3& centre, float radius) const
{
    const float d = m_Octree->SignedDistanceToBoundary(centre);
    if (!(d < radius))
        return false;
    if (radius <= 1.0f && !(d <= 1.0f && d >= -1.0f))
        return false;
    point = centre;
    return true;
}

void COctreeCollisionPart::Render(color col) const { m_Octree->Render(col); }
