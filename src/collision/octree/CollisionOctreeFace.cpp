/*
 * Tests one triangle against a moving point or a moving sphere. Each shape has a single geometric
 * test, and the plain and find-better methods wrap it, writing the result only on a hit.
 * Find-better reads the contact time already in the result, so the caller must have set it
 * beforehand. Plane contact times are fractions of the movement, with 0 for a start already
 * touching.
 */
#include "base/math/CSphereCast.h"
#include "collision/Collision.h"
#include "collision/octree/CollisionOctree.h"

using namespace CollisionOctree;

namespace
{
const float Skin = 0.01f; // in front of a face, and beside its edges
}

bool CFace::IsMasked() const
{
    // A zero mask excludes no face; otherwise one shared bit is enough, so flags 0x05 under mask
    // 0x04 are masked.
    const u8 mask = m_NonCollidingFaceFlags;
    return mask && (Flags() & mask);
}

bool CFace::Inside(const vector3& x) const
{
    const vector3& P = *m_Vertex[0];
    const vector3& Q = *m_Vertex[1];
    const vector3& R = *m_Vertex[2];
    // Each cross product lies in the plane, at right angles to its edge. Those of PQ and QR point
    // out of the face, while that of PR points inwards because the edge is taken from P, hence the
    // reversed comparison.
    return (x - P).Dot((Q - P).Cross(m_Normal)) <= Skin && (x - P).Dot((R - P).Cross(m_Normal)) >= -Skin &&
           (x - Q).Dot((R - Q).Cross(m_Normal)) <= Skin;
}

// The first candidate inside the face: the start when it lies within the
// skin, where the ray reaches the skin, where it crosses the plane.
bool CFace::RayHit(const vector3& s, const vector3& m, float& t, vector3& point) const
{
    ++m_DebugCountForRayFaceCast;
    const vector3& n  = m_Normal;
    const float    d0 = (s - *m_Vertex[0]).Dot(n);
    const float    dd = m.Dot(n);
    const float    d1 = d0 + dd;
    // The ray must move against the normal and end below the skin. A strictly negative dd also
    // keeps the divisions further down from dividing by zero.
    if (!(d1 < Skin && dd < 0.0f))
    {
        ++m_DebugCountForEarlyOutRayCast;
        return false;
    }
    // Masked faces are not counted as early outs.
    if (IsMasked())
        return false;
    if (d0 < -Skin)
    {
        ++m_DebugCountForEarlyOutRayCast;
        return false;
    }
    // A start between the skin's depth behind the plane and the plane itself can hit only here,
    // since both later stages need d0 of at least zero.
    if (d0 < Skin && Inside(s))
    {
        t     = 0.0f;
        point = s;
        return true;
    }
    if (d0 >= Skin)
    {
        // Solves d0 + dd * u = Skin: d0 = 0.5 and dd = -1 give u = 0.49.
        const float   u = (Skin - d0) / dd;
        const vector3 x = s + m * u;
        if (Inside(x))
        {
            t     = u;
            point = x;
            return true;
        }
    }
    // A slanting ray can miss the face at skin height and still cross the plane inside it. With d1
    // below zero the crossing falls within the movement.
    if (d0 >= 0.0f && d1 < 0.0f)
    {
        const float   u = -d0 / dd;
        const vector3 x = s + m * u;
        if (Inside(x))
        {
            t     = u;
            point = x;
            return true;
        }
    }
    return false;
}

bool CFace::FindCollisionWithRay(CCollision& result, const vector3& start, const vector3& movement) const
{
    return FindRay(result, start, movement, false);
}

bool CFace::FindBetterCollisionWithRay(CCollision& result, const vector3& start, const vector3& movement) const
{
    return FindRay(result, start, movement, true);
}

bool CFace::FindRay(CCollision& result, const vector3& start, const vector3& movement, bool better) const
{
    float   t;
    vector3 x;
    // The comparison is strict, so of two equal times the contact found first stays.
    if (!RayHit(start, movement, t, x) || (better && !(t < result.m_Contact.m_Time)))
        return false;
    result.Reset(nullptr, this);
    result.m_Contact.m_Normal = m_Normal;
    result.m_Contact.m_Time   = t;
    result.m_Contact.m_Point  = x;
    return true;
}

// The plane first, then the edges as lines, then the vertices that an edge
// contact beyond its ends (or a switched-off edge) leaves to them. With
// better set, a stage whose best contact does not come before bound ends
// the test.
int CFace::SphereHit(const CSphereCast& cast, float bound, bool better, Intersection::CContact& contact,
                     int& index) const
{
    ++m_DebugCountForSphereFaceCast;
    const vector3& s  = cast.m_Start;
    const vector3& m  = cast.m_Displacement;
    const float    r  = cast.m_Radius;
    const vector3& n  = m_Normal;
    const float    d0 = (s - *m_Vertex[0]).Dot(n);
    const float    dd = m.Dot(n);
    // Rejects a centre that starts behind the plane, does not approach it, or ends a radius or
    // more in front.
    if (d0 < 0.0f || dd >= 0.0f || d0 + dd >= r)
    {
        ++m_DebugCountForEarlyOutSphereCast;
        return 0;
    }
    if (IsMasked())
        return 0;

    float   t;
    vector3 x;
    // A sphere already reaching the plane touches at time 0, at its centre's projection onto the
    // plane.
    if (d0 <= r)
    {
        t = 0.0f;
        x = s - n * d0;
    }
    else
    {
        // The centre is then one radius from the plane: d0 = 3, r = 1 and dd = -4 give t = 0.5.
        t = (r - d0) / dd;
        x = s + m * t - n * r;
    }
    if (Inside(x))
    {
        if (better && !(t < bound))
            return 0;
        contact.m_Time   = t;
        contact.m_Point  = x;
        contact.m_Normal = n;
        return 1;
    }

    bool                                  queued[3] = {false, false, false};
    Intersection::CSphereToSegmentContact edge[3];
    int                                   bestEdge = -1;
    for (int i = 0; i < 3; i++)
    {
        const int j = (i + 1) % 3;
        if (m_Word & (FACE_NO_EDGE_2 << (2 - i)))
        {
            queued[i] = queued[j] = true;
            continue;
        }
        ++m_DebugCountForSphereEdgeCheck;
        Intersection::CSphereToSegmentContact& c = edge[i];
        // The line test reports nearness only on some paths; queuing the
        // end vertex regardless is safe, the vertex stage decides.
        c.m_NearSegment = true;
        if (!Intersection::MovingSphereCollidesWithLine(c, s, m, r, *m_Vertex[i], *m_Vertex[j]))
            continue;
        // The parameter runs from 0 at vertex i to 1 at vertex j, and both ends count as edge
        // contacts. Beyond an end, only the nearer vertex is queued.
        if (c.m_SegmentParam < 0.0f)
        {
            if (c.m_NearSegment)
                queued[i] = true;
        }
        else if (c.m_SegmentParam > 1.0f)
        {
            if (c.m_NearSegment)
                queued[j] = true;
        }
        else if (bestEdge < 0 || c.m_Time < edge[bestEdge].m_Time)
            bestEdge = i;
    }
    // Any edge contact settles the test, so queued vertices are tried only when no edge was hit.
    if (bestEdge >= 0)
    {
        if (better && !(edge[bestEdge].m_Time < bound))
            return 0;
        contact = edge[bestEdge];
        index   = bestEdge;
        return 2;
    }

    int                    bestVertex = -1;
    Intersection::CContact vc;
    for (int k = 0; k < 3; k++)
    {
        if (!queued[k] || (m_Word & (FACE_NO_VERTEX_2 << (2 - k))))
            continue;
        ++m_DebugCountForSphereVertexCheck;
        // The bestVertex check must come first, because contact holds no time until a vertex has
        // been hit.
        if (Intersection::MovingSphereCollidesWithPoint(vc, s, m, r, *m_Vertex[k]) &&
            (bestVertex < 0 || vc.m_Time < contact.m_Time))
        {
            contact    = vc;
            bestVertex = k;
        }
    }
    // The contact may have been filled in even though 0 is returned, so callers must look at the
    // return value first.
    if (bestVertex < 0 || (better && !(contact.m_Time < bound)))
        return 0;
    index = bestVertex;
    return 3;
}

namespace
{
bool WriteSphereHit(CCollision& result, const CFace* face, int kind, const Intersection::CContact& c, int index)
{
    if (!kind)
        return false;
    result.Reset(&c, face);
    if (kind == 2)
        result.m_HitEdgeIndex = s8(index);
    else if (kind == 3)
        result.m_HitVertexIndex = s8(index);
    return true;
}
} // namespace

bool CFace::FindCollisionFromSphere(CCollision& result, const CSphereCast& cast) const
{
    Intersection::CContact c;
    int                    index = -1;
    const int              kind  = SphereHit(cast, 0.0f, false, c, index);
    return WriteSphereHit(result, this, kind, c, index);
}

bool CFace::FindBetterCollisionFromSphere(CCollision& result, const CSphereCast& cast) const
{
    Intersection::CContact c;
    int                    index = -1;
    // Passing the result's own time as the bound means that a run over many faces ends with the
    // earliest contact.
    const int              kind  = SphereHit(cast, result.m_Contact.m_Time, true, c, index);
    return WriteSphereHit(result, this, kind, c, index);
}
