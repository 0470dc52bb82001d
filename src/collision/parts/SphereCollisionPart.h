// A sphere, or an axis-aligned ellipsoid whose sweeps treat it as the sphere
// of its largest radius.
#pragma once

#include "collision/parts/CollisionPart.h"

class CSphereCollisionPart : public CCollisionPart
{
public:
    CSphereCollisionPart() : CCollisionPart(KIND_SPHERE) {}

    void  SetRadius(float r) override;
    void  SetRadius() override;
    void  SetRadius(const vector3& radii);
    bool  FindCollision(CCollision& result, const vector3& start, const vector3& movement, float radius) const override;
    bool  FindBetterCollision(CCollision& result, const vector3& start, const vector3& movement,
                              float radius) const override;
    float SignedDistanceToBoundary(const vector3& p) const override;
    bool  ContainsPoint(const vector3& p) const override;
    bool  TestIntersectionWithSphere(const vector3& centre, float radius) const override;
    bool  FindIntersectionWithCylinder(vector3& point, const vector3& centre, float radius, float height,
                                       const vector3& axis) const override;
    bool  FindIntersectionWithSphere(vector3& point, const vector3& centre, float radius) const override;
    void  Render(color col) const override;

    s32     m_IsSphere = 1;
    vector3 m_Radii    = vector3(1.0f, 1.0f, 1.0f);

private:
    bool Sweep(CCollision& result, const vector3& start, const vector3& movement, float radius, bool better) const;
};
