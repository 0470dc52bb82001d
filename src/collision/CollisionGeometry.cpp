#include "collision/CollisionGeometry.h"

#include "collision/CollisionPart.h"

void CCollisionGeometry::Clear()
{
    for (CCollisionPart* p : m_Parts)
        delete p;
    m_Parts.clear();
}

CCollisionPart* CCollisionGeometry::AddSpherePart(float radius, const CActor& actor)
{
    return AddPart(new CCollisionPart(vector3(0.0f, 0.0f, 0.0f), radius), actor);
}

CCollisionPart* CCollisionGeometry::AddPart(CCollisionPart* part, const CActor&)
{
    m_Parts.push_back(part);
    return part;
}

void CCollisionGeometry::RemovePart(int index)
{
    if (index < 0 || index >= int(m_Parts.size()))
        return;
    delete m_Parts[index];
    m_Parts.erase(m_Parts.begin() + index);
}

void CCollisionGeometry::SetSphere(const CActor*)
{
    float radius = 0.0f;
    for (const CCollisionPart* p : m_Parts)
    {
        float r = p->m_Position.Length() + p->m_Radius;
        if (r > radius)
            radius = r;
    }
    m_Sphere.Center.Zero();
    m_Sphere.Radius = radius;
    m_SphereValid   = 1;
}
