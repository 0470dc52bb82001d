// A triangle octree taking part in actor collision as one more part. The
// octree belongs to its geometry resource, not to the part.
#pragma once

#include "collision/parts/CollisionPart.h"

class CCollisionOctree;

class COctreeCollisionPart : public CCollisionPart
{
public:
    explicit COctreeCollisionPart(const CCollisionOctree* octree) : CCollisionPart(KIND_OCTREE), m_Octree(octree) {}

    using CCollisionPart::SetRadius;
    void SetRadius() override;
    // A radius of exactly 0 casts a ray.
    bool  FindCollision(CCollision& result, const vector3& start, const vector3& movement, float radius) const override;
    bool  FindBetterCollision(CCollision& result, const vector3& start, const vector3& movement,
                              float radius) const override;
    float SignedDistanceToBoundary(const vector3& p) const override;
    // Under a face that looks up and over one that looks down.
    bool ContainsPoint(const vector3& p) const override;
    bool TestIntersectionWithSphere(const vector3& centre, float radius) const override;
    bool FindIntersectionWithCylinder(vector3& point, const vector3& centre, float radius, float,
                                      const vector3&) const override
    {
        return FindIntersectionWithSphere(point, centre, radius);
    }
    bool FindIntersectionWithSphere(vector3& point, const vector3& centre, float radius) const override;
    void Render(color col) const override;

    const CCollisionOctree* m_Octree;
};
