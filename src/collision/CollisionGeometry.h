// An actor's collision shape: a bounding sphere over its parts.
#pragma once

#include "base/x_math.h"

#include <vector>

class CActor;
class CCollisionPart;

class CCollisionGeometry
{
public:
    CCollisionGeometry() { m_Sphere.Zero(); }
    ~CCollisionGeometry() { Clear(); }
    CCollisionGeometry(const CCollisionGeometry&)            = delete;
    CCollisionGeometry& operator=(const CCollisionGeometry&) = delete;

    // Removes (and deletes) every part.
    void            Clear();
    CCollisionPart* AddSpherePart(float radius, const CActor& actor);
    // Takes the part.
    CCollisionPart* AddPart(CCollisionPart* part, const CActor& actor);
    void            RemovePart(int index);
    // The bounding sphere of the parts, about the actor's origin.
    void SetSphere(const CActor* actor);

    sphere                       m_Sphere;
    int                          m_SphereValid = 0;
    std::vector<CCollisionPart*> m_Parts;
};
