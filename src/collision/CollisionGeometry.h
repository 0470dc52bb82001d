// An actor's collision shape: the parts it owns, in the actor's object frame
// (each offset by its position, or in the frame of the hot point it
// follows), with a bounding sphere for quick rejection. The sweeps take the
// start and movement in the world and answer in the object frame.
#pragma once

#include "base/x_math.h"

#include <vector>

class CActor;
class CCollision;
class CCollisionPart;

class CCollisionGeometry
{
public:
    enum : size_t
    {
        MAX_PARTS = 127
    };

    CCollisionGeometry() { m_LocalSphere.Zero(), m_WorldSphere.Zero(); }
    ~CCollisionGeometry() { Clear(); }
    CCollisionGeometry(const CCollisionGeometry&)            = delete;
    CCollisionGeometry& operator=(const CCollisionGeometry&) = delete;

    // Destroys every part, last first.
    void Clear();
    // Takes the part out of the list and hands it back to the caller.
    void RemovePart(int index);
    // Takes the part; null when the geometry is full (the part is destroyed).
    CCollisionPart* AddPart(CCollisionPart* part, const CActor& actor);
    CCollisionPart* AddPart(CCollisionPart* part, const vector3& position, const CActor& actor);
    CCollisionPart* AddSpherePart(float radius, const CActor& actor);
    void            AddSphereParts(int count, float radius, const CActor& actor);
    CCollisionPart* AddEllipsoidPart(const vector3& radii, const CActor& actor);
    CCollisionPart* AddBoxPart(const vector3& size, const CActor& actor);
    CCollisionPart* AddCylinderPart(const vector3& size, const CActor& actor);
    CCollisionPart* AddCylinderPart(const vector3& size, const vector3& position, const CActor& actor);
    // Refreshes the local sphere when needed, and the world sphere.
    void SetSphere(const CActor* actor);
    void Render(const CActor& actor, color col) const;

    bool FindClosestBlockingCollisionFromSphere(CCollision& result, const CActor& actor, const vector3& start,
                                                const vector3& movement, float radius) const;
    bool FindBetterBlockingCollisionFromSphere(CCollision& result, const CActor& actor, const vector3& start,
                                               const vector3& movement, float radius) const;
    // Parts whose flags meet mask (0: every enabled part).
    bool FindBetterBlockingCollisionFromSphere(CCollision& result, const CActor& actor, const vector3& start,
                                               const vector3& movement, float radius, unsigned int mask) const;
    // Also only parts that collide with an actor of list mask types.
    bool FindBetterBlockingCollisionFromSphere(CCollision& result, const CActor& actor, const vector3& start,
                                               const vector3& movement, float radius, unsigned int mask,
                                               int types) const;
    // In the object frame.
    bool ContainsPoint(const vector3& point) const;
    int  ClosestPartWhichIntersectsSphere(vector3& point, const vector3& centre, float radius, const CActor& actor,
                                          unsigned int mask) const;
    int  ClosestPartWhichIntersectsCylinder(vector3& point, const vector3& centre, float radius, float height,
                                            const vector3& axis, const CActor& actor, unsigned int mask) const;

    sphere                       m_LocalSphere;
    sphere                       m_WorldSphere;
    int                          m_SphereIsCurrent = 0;
    std::vector<CCollisionPart*> m_Parts;

private:
    enum Filter
    {
        FILTER_BLOCKING,
        FILTER_MASK,
        FILTER_MASK_AND_TYPES,
    };
    template <class Ask>
    int  ClosestPart(vector3& point, const vector3& centre, const vector3& axis, const CActor& actor, unsigned int mask,
                     Ask ask) const;
    bool FindBetter(CCollision& result, const CActor& actor, const vector3& start, const vector3& movement,
                    float radius, Filter filter, unsigned int mask, int types) const;
};
