// An upright cylinder along y with an elliptical cross-section. It blocks no
// sweep and is found by no intersection query; regions use it for
// containment.
#pragma once

#include "collision/parts/CollisionPart.h"

class CCylinderCollisionPart : public CCollisionPart
{
public:
    explicit CCylinderCollisionPart(const vector3& size = vector3(0.0f, 0.0f, 0.0f))
        : CCollisionPart(KIND_CYLINDER), m_Size(size)
    {
    }

    void  SetRadius(float r) override { m_Radius = r; }
    void  SetRadius() override;
    bool  FindCollision(CCollision&, const vector3&, const vector3&, float) const override { return false; }
    bool  FindBetterCollision(CCollision&, const vector3&, const vector3&, float) const override { return false; }
    float SignedDistanceToBoundary(const vector3& p) const override;
    bool  ContainsPoint(const vector3& p) const override;
    bool  TestIntersectionWithSphere(const vector3&, float) const override { return false; }
    bool  FindIntersectionWithCylinder(vector3& point, const vector3& centre, float radius, float,
                                       const vector3&) const override
    {
        return FindIntersectionWithSphere(point, centre, radius);
    }
    bool FindIntersectionWithSphere(vector3&, const vector3&, float) const override { return false; }
    void Render(color col) const override;

    vector3 m_Size; // diameter x, height y, diameter z

    // Set once the elliptical-section warning was given.
    static bool m_WarnedAboutEllipticalCylinders;
};
