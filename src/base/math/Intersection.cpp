/*
 * Sweeps a sphere or a point along a displacement and finds where it first touches a point, line,
 * box edge or box face; a bounding box for such sweeps is built here too. Face tests fall back on
 * edge tests, and edge tests on line and end point tests. Times are fractions of the displacement,
 * 0 meaning contact at the start. A contact may be read only after a return of 1, and its normal
 * has no fixed length. The sweep tests raise shared static counters.
 */
#include "base/math/Intersection.h"

#include "base/math/CSphereCast.h"

u32 Intersection::m_DebugCountForMovingSphereCollidesWithPoint         = 0;
u32 Intersection::m_DebugCountForFixedSphereCollidesWithLine           = 0;
// Raised by the edge test as well, so an edge that reaches the moving line test counts twice.
u32 Intersection::m_DebugCountForMovingSphereCollidesWithLine          = 0;
u32 Intersection::m_DebugCountForMovingPointCollidesWithSphere         = 0;
u32 Intersection::m_DebugCountForMovingSphereCollidesWithConvexPolygon = 0;

namespace
{
constexpr float kEpsilonSq     = 1.0000001e-6f; // squared lengths
constexpr float kParallelSq    = 1e-8f;         // squared cross products
constexpr float kSmallLength   = 0.001f;
constexpr float kSmallTime     = 0.0001f;
// A unit edge counts as aligned within about 11.5 degrees of an axis.
constexpr float kAxisAligned   = 0.98f;
// Above this component, within about 2.6 degrees of the edge, the move counts as running along it.
constexpr float kMoveAlongEdge = 0.999f;

float Abs(float v) { return v < 0.0f ? -v : v; }

// Distance from the start to first touch of a point and a sphere of radius R
// approaching along D (PROJ: the offset to the centre along D, CC: the squared
// offset, DD: D squared), as a fraction of D; false when the path passes at r
// or further, or the touch falls outside the move.
bool FirstTouch(float proj, float cc, float dd, float r, float& time)
{
    // DD must not be zero, nor PROJ negative, since the root below drops its sign; both callers
    // check first. With proj 50, cc 25, dd 100 and r 1, along2 is 25, h2 is 1, travel is 5 - 1 = 4
    // and time is 0.4.
    const float along2 = proj * proj / dd;
    // cc - along2 is the squared miss distance, which leaves h2 as the squared half chord.
    const float h2     = r * r - (cc - along2);
    if (h2 <= 0.0f)
        return false;
    const float travel = x_sqrt(along2) - x_sqrt(h2);
    if (travel < 0.0f || travel * travel > dd)
        return false;
    time = travel / x_sqrt(dd);
    return true;
}

vector3 Axis(int k)
{
    vector3 v(0.0f, 0.0f, 0.0f);
    v[k] = 1.0f;
    return v;
}

// The face at +H on axis A; P1 and P2 are its in-plane axes, P1 deciding which
// edge along P2 is tried first.
int BoxFace(Intersection::CContact& contact, const vector3& s, const vector3& d, const vector3& h, float r, int a,
            int p1, int p2)
{
    ++Intersection::m_DebugCountForMovingSphereCollidesWithConvexPolygon;
    const float height = s[a] - h[a];
    // The box is centred on the origin with half sizes h. The centre must start on or above the
    // face, move down and end less than r above it.
    if (!(d[a] < 0.0f && height + d[a] < r && height >= 0.0f))
        return 0;

    float   t;
    vector3 pos;
    if (height <= r)
    {
        t   = 0.0f;
        pos = s;
    }
    else
    {
        // With height 3, r 1 and d[a] -4, t is -2 / -4 = 0.5; lowering the centre by r then gives
        // the point on the face.
        t   = (r - height) / d[a];
        pos = s + d * t;
        pos[a] -= r;
    }
    if (Abs(pos[p1]) <= h[p1] && Abs(pos[p2]) <= h[p2])
    {
        contact.m_Time   = t;
        contact.m_Point  = pos;
        contact.m_Normal = Axis(a);
        return 1;
    }
    if (Abs(pos[p1]) > h[p1] + r || Abs(pos[p2]) > h[p2] + r)
        return 0;

    const float len = d.Length();
    // The edge test takes its fixed branch at this same limit and does not read dir, so zero is
    // enough there.
    vector3     dir = len <= kSmallLength ? vector3(0.0f, 0.0f, 0.0f) : d / len;

    // The edge along P2 on P1's side, then the edge along P1 on P2's side.
    vector3 ea, eb;
    ea[a] = eb[a] = h[a];
    ea[p1] = eb[p1] = pos[p1] < 0.0f ? -h[p1] : h[p1];
    ea[p2]          = -h[p2];
    eb[p2]          = h[p2];
    // The first edge that reports a hit ends the search, even if the second would be touched too.
    if (Intersection::MovingSphereCollidesWithAxisAlignedEdge(contact, s, d, dir, len, r, ea, eb, 2.0f * h[p2]))
        return 1;
    ea[p2] = eb[p2] = pos[p2] < 0.0f ? -h[p2] : h[p2];
    ea[p1]          = -h[p1];
    eb[p1]          = h[p1];
    return Intersection::MovingSphereCollidesWithAxisAlignedEdge(contact, s, d, dir, len, r, ea, eb, 2.0f * h[p1]);
}
} // namespace

void Intersection::CContact::GetMovePoint(vector3& out, const vector3& start, const vector3& displacement) const
{
    // A tiny time yields the start itself, so rounding cannot shift a sphere that is already in
    // contact.
    out = m_Time <= kSmallTime ? start : start + displacement * m_Time;
}

void Intersection::CContact::Reset()
{
    m_Time = 0.0f;
    m_Point.Zero();
    m_Normal.Zero();
}

void Intersection::ResetDebugCounts()
{
    m_DebugCountForMovingSphereCollidesWithPoint         = 0;
    m_DebugCountForFixedSphereCollidesWithLine           = 0;
    m_DebugCountForMovingSphereCollidesWithLine          = 0;
    m_DebugCountForMovingPointCollidesWithSphere         = 0;
    m_DebugCountForMovingSphereCollidesWithConvexPolygon = 0;
}

// Treats the centre as a ray against a sphere of radius r around p. Overlap is tested before the
// length of d, so a zero displacement still reports a point within r; the fixed line test relies
// on that.
int Intersection::MovingSphereCollidesWithPoint(CContact& contact, const vector3& s, const vector3& d, float r,
                                                const vector3& p)
{
    ++m_DebugCountForMovingSphereCollidesWithPoint;
    const vector3 v    = p - s;
    const float   proj = v.Dot(d);
    // Moving away: no contact, even when touching already.
    if (proj < 0.0f)
        return 0;
    const float vv = v.Dot(v);
    if (vv <= r * r)
    {
        contact.m_Time   = 0.0f;
        contact.m_Point  = p;
        contact.m_Normal = vv <= kEpsilonSq ? vector3(1.0f, 0.0f, 0.0f) : s - p;
        return 1;
    }
    const float dd = d.Dot(d);
    // GetMovePoint below reads the time written here, and a later return of 0 leaves it in the
    // contact.
    if (dd <= kEpsilonSq || !FirstTouch(proj, vv, dd, r, contact.m_Time))
        return 0;
    contact.m_Point = p;
    vector3 centre;
    contact.GetMovePoint(centre, s, d);
    const vector3 n = centre - p;
    if (!(d.Dot(n) < 0.0f))
        return 0;
    contact.m_Normal = n;
    return 1;
}

// Tests the endless line through a and b: a hit can have a parameter outside 0 to 1, and
// m_NearSegment then tells whether it lies within r of the segment.
int Intersection::FixedSphereCollidesWithLine(CSphereToSegmentContact& contact, const vector3& c, float r,
                                              const vector3& a, const vector3& b)
{
    ++m_DebugCountForFixedSphereCollidesWithLine;
    const vector3 e  = b - a;
    const float   ee = e.Dot(e);
    if (ee <= kEpsilonSq)
    {
        if (!MovingSphereCollidesWithPoint(contact, c, vector3(0.0f, 0.0f, 0.0f), r, a))
            return 0;
        contact.m_SegmentParam = 0.0f;
        contact.m_NearSegment  = false;
        return 1;
    }
    const vector3 w     = c - a;
    const float   proj  = w.Dot(e);
    // With a at the origin, b (4, 0, 0) and c (1, 2, 0) this is 5 * 16 - 4 * 4 = 64, or 2 squared
    // times 16; the parameter becomes 4 / 16 = 0.25.
    const float   dist2 = w.Dot(w) * ee - proj * proj; // squared distance to the line, times ee
    if (!(dist2 < ee * r * r))
        return 0;
    const float len        = x_sqrt(ee);
    const float along      = proj / len;
    contact.m_SegmentParam = along / len;
    contact.m_Time         = 0.0f;
    contact.m_Point        = a + e * contact.m_SegmentParam;
    contact.m_NearSegment  = -r <= along && along <= len + r;
    contact.m_Normal       = dist2 <= ee * kEpsilonSq ? vector3(1.0f, 0.0f, 0.0f) : c - contact.m_Point;
    return 1;
}

// Works in the plane that holds the segment's line and runs parallel to the path. There the sphere
// is a circle of radius h, and only its distance along m matters. Hits past the ends are reported
// too.
int Intersection::MovingSphereCollidesWithLine(CSphereToSegmentContact& contact, const vector3& s, const vector3& d,
                                               float r, const vector3& a, const vector3& b)
{
    ++m_DebugCountForMovingSphereCollidesWithLine;
    const vector3 e = b - a;
    if (d.Dot(d) <= kEpsilonSq)
        return FixedSphereCollidesWithLine(contact, s, r, a, b);
    if (e.Dot(e) <= kEpsilonSq)
    {
        const int hit          = MovingSphereCollidesWithPoint(contact, s, d, r, a);
        contact.m_SegmentParam = 0.0f;
        return hit;
    }
    const float   len  = e.Length();
    const vector3 unit = e / len;
    const vector3 n    = d.Cross(unit);
    const float   nn   = n.Dot(n);
    // A parallel path has no usable perpendicular and keeps its distance to the line, so the start
    // position decides.
    if (nn <= kParallelSq)
        return FixedSphereCollidesWithLine(contact, s, r, a, b);

    // Distance between the path's line and the segment's line.
    const vector3 nUnit = n / x_sqrt(nn);
    const float   dist  = (s - a).Dot(nUnit);
    if (!(-r < dist && dist < r))
        return 0;
    // With r 5 and dist 3 the circle's radius is 4.
    const float   h       = x_sqrt(r * r - dist * dist);
    const vector3 inPlane = s - nUnit * dist;
    // m is perpendicular to the segment and points against the move, so d1 is smaller than d0.
    const vector3 m       = nUnit.Cross(unit);
    const float   d0      = (inPlane - a).Dot(m);
    const float   d1      = (inPlane + d - a).Dot(m);
    if (d1 >= h)
        return 0;

    // The start overlaps the line or has already passed it; the sign of k below separates closing
    // in from leaving.
    if (d0 <= h)
    {
        contact.m_Time         = 0.0f;
        contact.m_Point        = inPlane - m * d0;
        contact.m_SegmentParam = (contact.m_Point - a).Dot(unit) / len;
        const vector3 w        = contact.m_Point - s;
        const float   ww       = w.Dot(w);
        if (ww <= kEpsilonSq)
        {
            contact.m_Normal = m * d.Dot(m);
            return 1;
        }
        const vector3 wUnit = w / x_sqrt(ww);
        const float   k     = d.Dot(wUnit);
        if (k <= 0.0f)
            return 0;
        contact.m_Normal = wUnit * -k;
        return 1;
    }

    // Here d0 > h > d1, so the divisor is positive. With d0 6, d1 -2 and h 4, t is 2 / 8 = 0.25.
    const float t = (d0 - h) / (d0 - d1);
    if (!(t < 1.0f))
        return 0;
    contact.m_Time         = t;
    contact.m_Point        = inPlane + d * t - m * h;
    contact.m_SegmentParam = (contact.m_Point - a).Dot(unit) / len;
    const vector3 centre   = s + d * t;
    // dist and h are the legs of a right triangle with hypotenuse r, so this has unit length.
    const vector3 u        = (contact.m_Point - centre) / r;
    if (d.Dot(u) <= 0.0f)
        return 0;
    contact.m_Normal = -u;
    return 1;
}

// The line result stays in a local record, because a touch past an end must not reach the caller.
// dir has to be d / moveLength, and edgeLength the distance from a to b.
int Intersection::MovingSphereCollidesWithAxisAlignedEdge(CContact& contact, const vector3& s, const vector3& d,
                                                          const vector3& dir, float moveLength, float r,
                                                          const vector3& a, const vector3& b, float edgeLength)
{
    ++m_DebugCountForMovingSphereCollidesWithLine;
    CSphereToSegmentContact line;
    int                     hit;
    if (moveLength <= kSmallLength)
        hit = FixedSphereCollidesWithLine(line, s, r, a, b);
    else if (edgeLength <= kSmallLength)
        return MovingSphereCollidesWithPoint(contact, s, d, r, a);
    else
    {
        const vector3 unit = (b - a) / edgeLength;
        int           k    = 0;
        while (k < 3 && !(Abs(unit[k]) > kAxisAligned))
            ++k;
        // An edge along none of the axes is reported as a miss.
        if (k == 3)
            return 0;
        if (Abs(dir[k]) <= kMoveAlongEdge)
        {
            // The moving test leaves the flag alone unless it falls back to the
            // fixed one: a moving contact on the line beyond an end always
            // tries that end point, which then decides.
            line.m_NearSegment = true;
            hit                = MovingSphereCollidesWithLine(line, s, d, r, a, b);
        }
        else
            hit = FixedSphereCollidesWithLine(line, s, r, a, b);
    }
    if (!hit)
        return 0;
    const float p = line.m_SegmentParam;
    if (p >= 0.0f && p <= 1.0f)
    {
        contact.m_Time   = line.m_Time;
        contact.m_Point  = line.m_Point;
        contact.m_Normal = line.m_Normal;
        return 1;
    }
    if (!line.m_NearSegment)
        return 0;
    // A parameter of 1.2 lies past b, so b is swept against with the full displacement.
    return MovingSphereCollidesWithPoint(contact, s, d, r, p < 0.0f ? a : b);
}

// Swaps the roles of the sphere against point test, but a point starting within r is a hit even
// when it moves away. m_SegmentParam and m_NearSegment are left as they were.
int Intersection::MovingPointCollidesWithSphere(CSphereToSegmentContact& contact, const vector3& p, const vector3& d,
                                                const vector3& c, float r)
{
    ++m_DebugCountForMovingPointCollidesWithSphere;
    const vector3 w  = c - p;
    const float   ww = w.Dot(w);
    const float   dd = d.Dot(d);
    if (ww <= r * r)
    {
        contact.m_Time  = 0.0f;
        contact.m_Point = p;
        if (ww <= kEpsilonSq)
            contact.m_Normal = vector3(1.0f, 0.0f, 0.0f);
        else if (dd <= kSmallLength)
            contact.m_Normal = -w;
        else
        {
            const vector3 wUnit = w / x_sqrt(ww);
            // Its dot product with d is minus a square, so this normal cannot point along the
            // move.
            contact.m_Normal    = wUnit * -d.Dot(wUnit);
        }
        return 1;
    }
    const float proj = w.Dot(d);
    if (dd <= kEpsilonSq || proj < 0.0f || !FirstTouch(proj, ww, dd, r, contact.m_Time))
        return 0;
    contact.m_Point = p + d * contact.m_Time;
    const vector3 u = (c - contact.m_Point) / r;
    const float   k = d.Dot(u);
    if (k <= 0.0f)
        return 0;
    contact.m_Normal = u * -k;
    return 1;
}

// Tries the edge along Z on Y's side before the edge along Y.
int Intersection::MovingSphereCollidesWithAxisAlignedBoxFaceX(CContact& contact, const vector3& s, const vector3& d,
                                                              const vector3& h, float r)
{
    return BoxFace(contact, s, d, h, r, 0, 1, 2);
}

// The axes rotate by one: the edge along X on Z's side comes first.
int Intersection::MovingSphereCollidesWithAxisAlignedBoxFaceY(CContact& contact, const vector3& s, const vector3& d,
                                                              const vector3& h, float r)
{
    return BoxFace(contact, s, d, h, r, 1, 2, 0);
}

// The edge along Y on X's side comes first.
int Intersection::MovingSphereCollidesWithAxisAlignedBoxFaceZ(CContact& contact, const vector3& s, const vector3& d,
                                                              const vector3& h, float r)
{
    return BoxFace(contact, s, d, h, r, 2, 0, 1);
}

// Stretches only the side the sphere moves towards. With c 2, r 1 and d -3, the range 1 to 3
// becomes -2 to 3.
void Intersection::CBox::Enclose(const vector3& c, float r, const vector3& d)
{
    for (int k = 0; k < 3; ++k)
    {
        m_Min[k] = c[k] - r;
        m_Max[k] = c[k] + r;
        if (d[k] < 0.0f)
            m_Min[k] += d[k];
        else
            m_Max[k] += d[k];
    }
}

void Intersection::CBox::Enclose(const sphere& s, const vector3& d) { Enclose(s.Center, s.Radius, d); }

void Intersection::CBox::Enclose(const CSphereCast& cast) { Enclose(cast.m_Start, cast.m_Radius, cast.m_Displacement); }

// Compares the squared distance from centre to box with r squared. Exact touching is a miss: gaps
// of 3 and 4 with r 5 give 25 < 25, which is false. A zero radius therefore never intersects.
int Intersection::CBox::Intersects(const sphere& s) const
{
    static const int kOrder[3] = {0, 2, 1};
    const float      r         = s.Radius;
    float            sum       = 0.0f;
    for (int k : kOrder)
    {
        const float c     = s.Center[k];
        const float below = m_Min[k] - c;
        float       dist;
        if (below > 0.0f)
            dist = below;
        else if (below < 0.0f && c - m_Max[k] > 0.0f)
            dist = c - m_Max[k];
        else
            continue;
        // One gap this wide already rules out an overlap, whatever the remaining axes hold.
        if (dist >= r)
            return 0;
        sum += dist * dist;
    }
    return sum < r * r;
}
