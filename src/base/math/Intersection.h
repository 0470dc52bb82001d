// Swept-sphere tests: a sphere moving from a start point S along a
// displacement D against a point, a line, an axis-aligned edge or a face of an
// axis-aligned box, and the reverse cases (a point moving against a sphere, a
// fixed sphere against a line). Each answers 1 on contact and fills a contact
// record; call counters feed the collision statistics page.
#pragma once

#include "base/x_math.h"
#include "base/x_types.h"

class CSphereCast;

class Intersection
{
public:
    class CContact
    {
    public:
        // The centre at contact: S + time * D, or S for a contact at the start.
        void GetMovePoint(vector3& out, const vector3& start, const vector3& displacement) const;
        void Reverse() { m_Normal = -m_Normal; }
        void Reset();

        float   m_Time;   // fraction of the displacement, 0 when touching at the start
        vector3 m_Point;  // on the obstacle
        vector3 m_Normal; // from the obstacle toward the moving shape; length as each test says
    };

    class CSphereToSegmentContact : public CContact
    {
    public:
        float m_SegmentParam; // 0 at A, 1 at B, outside when beyond an end
        bool  m_NearSegment;  // set by the fixed-sphere line test only
    };

    class CBox
    {
    public:
        void Enclose(const vector3& centre, float radius, const vector3& displacement);
        void Enclose(const sphere& s, const vector3& displacement);
        void Enclose(const CSphereCast& cast);
        int  Intersects(const sphere& s) const;

        vector3 m_Min;
        vector3 m_Max;
    };

    static void ResetDebugCounts();

    static int MovingSphereCollidesWithPoint(CContact& contact, const vector3& start, const vector3& displacement,
                                             float radius, const vector3& point);
    static int FixedSphereCollidesWithLine(CSphereToSegmentContact& contact, const vector3& centre, float radius,
                                           const vector3& a, const vector3& b);
    static int MovingSphereCollidesWithLine(CSphereToSegmentContact& contact, const vector3& start,
                                            const vector3& displacement, float radius, const vector3& a,
                                            const vector3& b);
    static int MovingSphereCollidesWithAxisAlignedEdge(CContact& contact, const vector3& start,
                                                       const vector3& displacement, const vector3& direction,
                                                       float moveLength, float radius, const vector3& a,
                                                       const vector3& b, float edgeLength);
    // Fills only the CContact part.
    static int MovingPointCollidesWithSphere(CSphereToSegmentContact& contact, const vector3& start,
                                             const vector3& displacement, const vector3& centre, float radius);
    // The face at +H on that axis of the box from -H to +H; S and D in the box's frame.
    static int MovingSphereCollidesWithAxisAlignedBoxFaceX(CContact& contact, const vector3& start,
                                                           const vector3& displacement, const vector3& halfExtents,
                                                           float radius);
    static int MovingSphereCollidesWithAxisAlignedBoxFaceY(CContact& contact, const vector3& start,
                                                           const vector3& displacement, const vector3& halfExtents,
                                                           float radius);
    static int MovingSphereCollidesWithAxisAlignedBoxFaceZ(CContact& contact, const vector3& start,
                                                           const vector3& displacement, const vector3& halfExtents,
                                                           float radius);

    static u32 m_DebugCountForMovingSphereCollidesWithPoint;
    static u32 m_DebugCountForFixedSphereCollidesWithLine;
    static u32 m_DebugCountForMovingSphereCollidesWithLine;
    static u32 m_DebugCountForMovingPointCollidesWithSphere;
    static u32 m_DebugCountForMovingSphereCollidesWithConvexPolygon;
};
