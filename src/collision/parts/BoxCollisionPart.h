// An axis-aligned box from -half extents to +half extents.
#pragma once

#include "base/math/Intersection.h"
#include "collision/parts/CollisionPart.h"

class CBoxCollisionPart : public CCollisionPart
{
public:
    explicit CBoxCollisionPart(const vector3& halfExtents = vector3(0.0f, 0.0f, 0.0f))
        : CCollisionPart(KIND_BOX), m_HalfExtents(halfExtents)
    {
    }

    void SetRadius() override { m_Radius = m_HalfExtents.Length(); }
    using CCollisionPart::SetRadius;
    bool  FindCollision(CCollision& result, const vector3& start, const vector3& movement, float radius) const override;
    bool  FindBetterCollision(CCollision& result, const vector3& start, const vector3& movement,
                              float radius) const override;
    float SignedDistanceToBoundary(const vector3& p) const override;
    bool  ContainsPoint(const vector3& p) const override;
    bool  TestIntersectionWithSphere(const vector3& centre, float radius) const override;
    bool  FindIntersectionWithCylinder(vector3& point, const vector3& centre, float radius, float,
                                       const vector3&) const override
    {
        return FindIntersectionWithSphere(point, centre, radius);
    }
    bool FindIntersectionWithSphere(vector3& point, const vector3& centre, float radius) const override;
    void Render(color col) const override;

    vector3 m_HalfExtents;

private:
    // The first face (x, then y, then z) that the sphere meets; normal set.
    bool Sweep(Intersection::CContact& contact, const vector3& start, const vector3& movement, float radius) const;
};

// The twelve edges of the axis-aligned box of full size about centre, in one
// batch: the low x face's four, the high x face's four, then the four along x.
void RenderBoxWireFrame(const vector3& centre, const vector3& size, color col);
