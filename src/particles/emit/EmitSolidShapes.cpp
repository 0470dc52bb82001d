// Cylinders, cones, truncated cones, polygon prisms and pyramids: each stands
// on the XZ plane with its axis along local +Y. The cylinder and the cone can
// walk a lattice of fixed points that restarts whenever the emitted count is
// a multiple of P; the others are always random.
#include "base/x_math.h"
#include "base/x_random.h"
#include "particles/Emit.h"
#include "particles/emit/EmitDef.h"
#include "particles/emit/FrameTurn.h"
#include "particles/emit/ShapeCursor.h"

using namespace emit_frame;

namespace
{
// h / H, taken as 0 for a flat shape.
float HeightShare(float h, float H) { return H != 0.0f ? h / H : 0.0f; }

// N = trunc(W) sides, at least one wedge to draw.
int SideCount(float W) { return ClampedCount(W, 1); }

// Aligned placement around the axis: lean the frame's Y axis by the turn
// about z, write the point on the +x side and swing it to angle t.
void PlaceAround(matrix4& m, float lean, float r, float h, float t)
{
    TurnZ(m, lean);
    WritePoint(m, r, h, 0.0f);
    TurnY(m, t);
}

void PlaceUnaligned(matrix4& m, float r, float h, float t)
{
    float s, c;
    x_sincos(t, s, c);
    WritePoint(m, r * c, h, r * s);
}

// A point of wedge 0 of a polygon of corner radius R and wedge angle a: in
// the triangle of the centre and two corners (solid) or on the side between
// the corners (surface).
vector3 WedgePoint(bool solid, float R, float a, float h)
{
    float sa, ca;
    x_sincos(a, sa, ca);
    if (solid)
    {
        float u = x_frand(0.0f, 1.0f);
        float v = x_frand(0.0f, 1.0f);
        if (u + v > 1.0f)
        {
            u = 1.0f - u;
            v = 1.0f - v;
        }
        return vector3(R * u + R * ca * v, h, R * sa * v);
    }
    const float w = x_frand(0.0f, 1.0f);
    return vector3(R + w * (R * ca - R), h, w * R * sa);
}
// Moves a ring walk one point on: around the ring from -pi/2, then up the
// layers, then (solid) one ring inward by taking a step off SHRINK. True
// when a ring was finished.
bool NextOnRings(ShapeCursor& c, bool solid, float& shrink)
{
    if (c.counter < c.perRing - 1)
    {
        c.counter++;
        c.angle += c.step[0];
        return false;
    }
    c.counter = 0;
    c.angle   = -kPi / 2;
    c.index1++;
    if (c.index1 < c.count1)
        c.pos[2] += c.step[1];
    else
    {
        c.index1 = 0;
        c.pos[2] = 0.0f;
        if (solid)
            shrink -= c.step[2];
    }
    return true;
}
} // namespace

void CEmit::ShapeCylinder(matrix4& m)
{
    const CEmitDef& d     = *m_pEmitDef;
    const bool      solid = d.SHAPE == CEmitDef::CYLINDER;
    const float     R = d.SHAPE_SIZE.x, Y = d.SHAPE_SIZE.y, H = d.SHAPE_SIZE.z;
    const int       P = d.POINTS_ON_SHAPE;
    float           r, h, t;
    if (P == 0 || !m_pShapeData)
    {
        h = H * x_frand(0.0f, 1.0f);
        t = x_frand(-Y / 2, Y / 2);
        r = R;
        if (solid)
        {
            const float u = x_frand(0.0f, 1.0f);
            r             = R * (1.0f - u * u);
        }
    }
    else
    {
        ShapeCursor& c = *m_pShapeData;
        if (GetEmittedCount() == 0)
        {
            float dd;
            if (solid)
            {
                dd        = x_pow(0.5f * Y * R * R * H / (float)P, 1.0f / 3.0f);
                c.perRing = ClampedCount(0.5f + 0.5f * R * Y / dd, 1);
            }
            else
            {
                dd        = x_sqrt(R * H * Y / (float)P);
                c.perRing = ClampedCount(0.5f + R * Y / dd, 1);
            }
            c.spacing = dd;
            c.count1  = ClampedCount(0.5f + H / dd, 2);
            c.rings   = ClampedDiv(P, (long long)c.perRing * c.count1, 1);
            c.step[0] = Y / (float)c.perRing;
            c.step[1] = H / (float)(c.count1 - 1);
            c.step[2] = R / (float)c.rings;
        }
        if (GetEmittedCount() % P == 0)
        {
            c.counter = 0;
            c.index1  = 0;
            c.angle   = -kPi / 2;
            c.radius  = R;
            c.pos[2]  = 0.0f;
        }
        r = c.radius;
        h = c.pos[2];
        t = c.angle;
        NextOnRings(c, solid, c.radius);
    }
    if (d.Flag(CEmitDef::FLAG_SHAPE_ALIGN))
        PlaceAround(m, -kPi / 2, r, h, t);
    else
        PlaceUnaligned(m, r, h, t);
}

void CEmit::ShapeCone(matrix4& m)
{
    const CEmitDef& d     = *m_pEmitDef;
    const bool      solid = d.SHAPE == CEmitDef::CONE;
    const float     R = d.SHAPE_SIZE.x, Y = d.SHAPE_SIZE.y, H = d.SHAPE_SIZE.z;
    const int       P = d.POINTS_ON_SHAPE;
    float           r, h, t;
    if (P == 0 || !m_pShapeData)
    {
        const float u = x_frand(0.0f, 1.0f);
        h             = H * u * u;
        t             = x_frand(-Y / 2, Y / 2);
        r             = R * (1.0f - HeightShare(h, H));
        if (solid)
        {
            const float u2 = x_frand(0.0f, 1.0f);
            r *= 1.0f - u2 * u2;
        }
    }
    else
    {
        ShapeCursor& c = *m_pShapeData;
        if (GetEmittedCount() == 0)
        {
            float dd;
            if (solid)
            {
                dd      = x_pow(0.5f * Y * H * (R * R / 3.0f) / (float)P, 1.0f / 3.0f);
                c.rings = ClampedCount(0.5f * R / dd, 1);
            }
            else
            {
                dd      = x_sqrt(0.5f * Y * R * x_sqrt(H * H + R * R) / (float)P);
                c.rings = 1;
            }
            c.spacing = dd;
            c.count1  = ClampedCount(H / dd, 2);
            c.perRing = ClampedDiv(P, (long long)c.rings * c.count1, 1);
            c.step[0] = Y / (float)c.perRing;
            c.step[1] = H / (float)(c.count1 - 1);
            c.step[2] = R / (float)c.rings;
        }
        if (GetEmittedCount() % P == 0)
        {
            c.counter    = 0;
            c.index1     = 0;
            c.angle      = -kPi / 2;
            c.radius     = R;
            c.baseRadius = R;
            c.pos[2]     = 0.0f;
        }
        r = c.radius;
        h = c.pos[2];
        t = c.angle;
        if (NextOnRings(c, solid, c.baseRadius))
            c.radius = c.baseRadius * (1.0f - HeightShare(c.pos[2], H));
    }
    if (d.Flag(CEmitDef::FLAG_SHAPE_ALIGN))
        PlaceAround(m, -x_atan2(H, R), r, h, t);
    else
        PlaceUnaligned(m, r, h, t);
}

void CEmit::ShapeConic(matrix4& m)
{
    const CEmitDef& d     = *m_pEmitDef;
    const bool      solid = d.SHAPE == CEmitDef::CONIC;
    const float     R1 = d.SHAPE_SIZE.x, Y = d.SHAPE_SIZE.y, H = d.SHAPE_SIZE.z, R2 = d.SHAPE_SIZE.w;
    // The height favours the wider end: uniform for equal radii, H u^2 when
    // one radius is 0. The ratio stays in [0, 1] for any radii.
    const bool flipped = !(R2 <= R1);
    float      k       = flipped ? (R2 != 0.0f ? R1 / R2 : 1.0f) : (R1 != 0.0f ? R2 / R1 : 1.0f);
    if (!(k >= 0.0f))
        k = 0.0f;
    else if (k > 1.0f)
        k = 1.0f;
    const float u = x_frand(0.0f, 1.0f);
    float       s = x_pow(u, 2.0f - k);
    if (flipped)
        s = 1.0f - s;
    const float h = H * s;
    const float t = x_frand(-Y / 2, Y / 2);
    float       r = R1 - HeightShare(h, H) * (R1 - R2);
    if (solid)
    {
        const float u2 = x_frand(0.0f, 1.0f);
        r *= 1.0f - u2 * u2;
    }
    if (d.Flag(CEmitDef::FLAG_SHAPE_ALIGN))
        PlaceAround(m, -x_atan2(H, R1 - R2), r, h, t);
    else
        PlaceUnaligned(m, r, h, t);
}

void CEmit::ShapeEnagon(matrix4& m)
{
    const CEmitDef& d     = *m_pEmitDef;
    const bool      solid = d.SHAPE == CEmitDef::ENAGON;
    const float     R = d.SHAPE_SIZE.x, Y = d.SHAPE_SIZE.y, H = d.SHAPE_SIZE.z;
    const int       N = SideCount(d.SHAPE_SIZE.w);
    const int       k = x_irand(0, N - 1);
    const float     h = x_frand(0.0f, H);
    const float     a = Y / (float)N;
    const vector3   p = WedgePoint(solid, R, a, h);
    if (d.Flag(CEmitDef::FLAG_SHAPE_ALIGN))
    {
        TurnZ(m, -kPi / 2);
        TurnY(m, -x_atan2(p.z, p.x));
    }
    WritePoint(m, p.x, p.y, p.z);
    TurnY(m, (float)k * a);
}

void CEmit::ShapePyramid(matrix4& m)
{
    const CEmitDef& d     = *m_pEmitDef;
    const bool      solid = d.SHAPE == CEmitDef::PYRAMID;
    const float     R = d.SHAPE_SIZE.x, Y = d.SHAPE_SIZE.y, H = d.SHAPE_SIZE.z;
    const int       N  = SideCount(d.SHAPE_SIZE.w);
    const int       k  = x_irand(0, N - 1);
    const float     u  = x_frand(0.0f, 1.0f);
    const float     h  = H * u * u;
    const float     a  = Y / (float)N;
    const float     Rh = R * (1.0f - HeightShare(h, H));
    const vector3   p  = WedgePoint(solid, Rh, a, h);
    if (d.Flag(CEmitDef::FLAG_SHAPE_ALIGN))
    {
        const float psi = x_frand(0.0f, solid ? kPi : kPi / 2);
        TurnZ(m, -psi);
        TurnY(m, -x_atan2(p.z, p.x));
    }
    WritePoint(m, p.x, p.y, p.z);
    TurnY(m, (float)k * a);
}
