#include "collision/parts/SphereCollisionPart.h"

#include "collision/Collision.h"
#include "render/DebugPrimitives.h"

void CSphereCollisionPart::SetRadius(float r)
{
    m_Radii.Set(r, r, r);
    m_Radius = r;
}

void CSphereCollisionPart::SetRadius()
{
    float r = m_Radii.x;
    if (m_Radii.y > r)
        r = m_Radii.y;
    if (m_Radii.z > r)
        r = m_Radii.z;
    m_Radius   = r;
    m_IsSphere = (m_Radii.x == m_Radii.y && m_Radii.y == m_Radii.z) ? 1 : 0;
}

void CSphereCollisionPart::SetRadius(const vector3& radii)
{
    m_Radii = radii;
    SetRadius();
}

// The moving sphere against the part is a moving point against the sphere of
// both radii; a hit counts only while the sweep closes in on the centre.
bool CSphereCollisionPart::Sweep(CCollision& result, const vector3& start, const vector3& movement, float radius,
                                 bool better) const
{
    Intersection::CSphereToSegmentContact c;
    if (!Intersection::MovingPointCollidesWithSphere(c, start, movement, vector3(0.0f, 0.0f, 0.0f), radius + m_Radius))
        return false;
    if (better && !(c.m_Time < result.m_Contact.m_Time))
        return false;
    const bool still = movement.x == 0.0f && movement.y == 0.0f && movement.z == 0.0f;
    if (!still && !(movement.Dot(start) < -0.0001f))
        return false;
    result.Reset(&c, nullptr);
    return true;
}

bool CSphereCollisionPart::FindCollision(CCollision& result, const vector3& start, const vector3& movement,
                                         float radius) const
{
    return Sweep(result, start, movement, radius, false);
}

bool CSphereCollisionPart::FindBetterCollision(CCollision& result, const vector3& start, const vector3& movement,
                                               float radius) const
{
    return Sweep(result, start, movement, radius, true);
}

float CSphereCollisionPart::SignedDistanceToBoundary(const vector3& p) const
{
    return m_IsSphere ? p.Length() - m_Radius : 0.0f;
}

bool CSphereCollisionPart::ContainsPoint(const vector3& p) const
{
    if (m_IsSphere)
        return p.LengthSquared() <= m_Radius * m_Radius;
    const float x = p.x / m_Radii.x, y = p.y / m_Radii.y, z = p.z / m_Radii.z;
    return x * x + y * y + z * z <= 1.0f;
}

bool CSphereCollisionPart::TestIntersectionWithSphere(const vector3& k, float r) const
{
    return k.LengthSquared() <= (r + m_Radius) * (r + m_Radius);
}

bool CSphereCollisionPart::FindIntersectionWithSphere(vector3& point, const vector3& k, float r) const
{
    const float k2 = k.LengthSquared();
    if (k2 > (r + m_Radius) * (r + m_Radius))
        return false;
    if (k2 <= m_Radius * m_Radius)
        point.Zero();
    else
        point = k * (m_Radius / x_sqrt(k2));
    return true;
}

bool CSphereCollisionPart::FindIntersectionWithCylinder(vector3& point, const vector3& k, float r, float h,
                                                        const vector3& a) const
{
    const float R  = m_Radius;
    const float k2 = k.LengthSquared();
    if (k2 <= R * R)
    {
        point = k;
        return true;
    }
    const float s    = -k.Dot(a);
    const float sAbs = s < 0.0f ? -s : s;
    const float e    = sAbs - h * 0.5f;
    if (e >= R)
        return false;
    vector3 u  = a.Cross(k.Cross(a));
    float   u2 = u.LengthSquared();
    if (u2 < 1e-25f)
    {
        const float reach = h * 0.5f + R;
        if (k2 <= reach * reach)
        {
            point = k * (R / x_sqrt(k2));
            return true;
        }
        return false;
    }
    u *= 1.0f / x_sqrt(u2);
    float d = k.Dot(u);
    if (d < 0.0f)
        d = -d;
    if (d >= r + R)
        return false;
    if (sAbs <= h * 0.5f)
    {
        point = u * R;
        return true;
    }
    if (d <= r)
    {
        point = s < 0.0f ? a * R : a * -R;
        return true;
    }
    const float q2 = R * R - e * e;
    if (q2 < 0.0f)
        return false;
    const float q = x_sqrt(q2);
    if (q + r < d)
        return false;
    point = u * q + (s < 0.0f ? a * e : a * -e);
    return true;
}

void CSphereCollisionPart::Render(color col) const
{
    Rendering::RenderEllipsoidWireFrame(vector3(0.0f, 0.0f, 0.0f), m_Radii, col, 12.0f);
}
