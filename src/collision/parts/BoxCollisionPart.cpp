/*
 * Sweeps a sphere against a box centred on the origin and answers distance, containment and
 * overlap questions about it. Both sweep queries go through Sweep and differ only in when they
 * accept its contact. The static questions compare a point with the half extents axis by axis, and
 * the wire frame is drawn from the same extents.
 */
#include "collision/parts/BoxCollisionPart.h"

#include "collision/Collision.h"
#include "render/DebugPrimitives.h"

namespace
{
typedef int (*FaceTest)(Intersection::CContact&, const vector3&, const vector3&, const vector3&, float);
// Indexed by axis. Sweep uses each test for the face at +h and mirrors the movement to reach the
// one at -h.
const FaceTest FaceTests[3] = {Intersection::MovingSphereCollidesWithAxisAlignedBoxFaceX,
                               Intersection::MovingSphereCollidesWithAxisAlignedBoxFaceY,
                               Intersection::MovingSphereCollidesWithAxisAlignedBoxFaceZ};

// The signed overhang of v beyond -h..h: for h = 3, 5 gives 2, -5 gives -2 and 1 gives 0.
// Subtracting it from v yields the nearest value within the range.
float Excess(float v, float h)
{
    if (v > h)
        return v - h;
    if (v < -h)
        return v + h;
    return 0.0f;
}
} // namespace

// Only the faces turned toward the movement are tried, and each only when
// the movement's end comes near enough; the first face that answers wins.
bool CBoxCollisionPart::Sweep(Intersection::CContact& c, const vector3& start, const vector3& movement,
                              float radius) const
{
    // A zero radius, as for a plain ray, is swept as a tiny sphere.
    if (radius == 0.0f)
        radius = 0.01f;
    const float    e = radius + 0.01f;
    const vector3& h = m_HalfExtents;
    for (int a = 0; a < 3; a++)
    {
        const float m = movement[a];
        if (m < 0.0f)
        {
            // Cheap rejection by the end position: from 5 by -2 with radius 1 the sphere reaches
            // down to 1.99, which misses a face at 1. The extra 0.01 in e leaves the borderline
            // cases to the face test.
            if (start[a] + m - e <= h[a] && FaceTests[a](c, start, movement, h, radius))
            {
                c.m_Normal.Zero();
                c.m_Normal[a] = 1.0f;
                return true;
            }
        }
        else if (m > 0.0f)
        {
            if (start[a] + m + e >= -h[a])
            {
                // The box is symmetric, so flipping this axis turns the -h face into the +h one:
                // -5 moving by 3 becomes 5 moving by -3. The contact point must be flipped back
                // afterwards, while its time holds for both.
                vector3 s = start, d = movement;
                s[a] = -s[a];
                d[a] = -d[a];
                if (FaceTests[a](c, s, d, h, radius))
                {
                    c.m_Point[a] = -c.m_Point[a];
                    c.m_Normal.Zero();
                    c.m_Normal[a] = -1.0f;
                    return true;
                }
            }
        }
    }
    return false;
}

bool CBoxCollisionPart::FindCollision(CCollision& result, const vector3& start, const vector3& movement,
                                      float radius) const
{
    Intersection::CContact c;
    if (!Sweep(c, start, movement, radius))
        return false;
    result.Reset(&c, nullptr);
    return true;
}

bool CBoxCollisionPart::FindBetterCollision(CCollision& result, const vector3& start, const vector3& movement,
                                            float radius) const
{
    Intersection::CContact c;
    // An equal time does not replace the old contact. Result must therefore hold a meaningful time
    // before the call.
    if (!Sweep(c, start, movement, radius) || !(c.m_Time < result.m_Contact.m_Time))
        return false;
    result.Reset(&c, nullptr);
    return true;
}

float CBoxCollisionPart::SignedDistanceToBoundary(const vector3& p) const
{
    const vector3& h = m_HalfExtents;
    vector3        d((p.x < 0 ? -p.x : p.x) - h.x, (p.y < 0 ? -p.y : p.y) - h.y, (p.z < 0 ? -p.z : p.z) - h.z);
    // Inside, the component nearest zero belongs to the closest face: half extents 4, 2, 2 give -2
    // at the centre.
    if (d.x <= 0.0f && d.y <= 0.0f && d.z <= 0.0f)
    {
        float m = d.x > d.y ? d.x : d.y;
        return m > d.z ? m : d.z;
    }
    // Outside, only axes with an overhang count. With the same extents the point (7, 6, 0) has
    // overhangs 3 and 4, so its distance is 5.
    vector3 o(d.x > 0.0f ? d.x : 0.0f, d.y > 0.0f ? d.y : 0.0f, d.z > 0.0f ? d.z : 0.0f);
    return o.Length();
}

bool CBoxCollisionPart::ContainsPoint(const vector3& p) const
{
    const vector3& h = m_HalfExtents;
    return p.x >= -h.x && p.x <= h.x && p.y >= -h.y && p.y <= h.y && p.z >= -h.z && p.z <= h.z;
}

bool CBoxCollisionPart::TestIntersectionWithSphere(const vector3& k, float r) const
{
    const vector3& h = m_HalfExtents;
    vector3        o(Excess(k.x, h.x), Excess(k.y, h.y), Excess(k.z, h.z));
    return o.LengthSquared() <= r * r;
}

bool CBoxCollisionPart::FindIntersectionWithSphere(vector3& point, const vector3& k, float r) const
{
    const vector3& h = m_HalfExtents;
    vector3        o(Excess(k.x, h.x), Excess(k.y, h.y), Excess(k.z, h.z));
    if (o.LengthSquared() > r * r)
        return false;
    // A centre inside the box has no overhang and is returned as the point itself. On a miss point
    // is left unwritten.
    point = k - o;
    return true;
}

void CBoxCollisionPart::Render(color col) const
{
    RenderBoxWireFrame(vector3(0.0f, 0.0f, 0.0f), m_HalfExtents * 2.0f, col);
}

void RenderBoxWireFrame(const vector3& centre, const vector3& size, color col)
{
    const vector3                           lo = centre - size * 0.5f, hi = centre + size * 0.5f;
    Rendering::CBufferedLineSegmentVertexes lines;
    // Each x face as a closed loop of four edges.
    for (const float x : {lo.x, hi.x})
    {
        const vector3 corner[4] = {vector3(x, lo.y, lo.z), vector3(x, hi.y, lo.z), vector3(x, hi.y, hi.z),
                                   vector3(x, lo.y, hi.z)};
        for (int i = 0; i < 4; i++)
        {
            lines.Add(corner[i], col);
            // The modulo joins the last corner to the first and closes the loop.
            lines.Add(corner[(i + 1) % 4], col);
        }
    }
    for (const float y : {lo.y, hi.y})
        for (const float z : {lo.z, hi.z})
        {
            lines.Add(vector3(lo.x, y, z), col);
            lines.Add(vector3(hi.x, y, z), col);
        }
    lines.Render();
}
