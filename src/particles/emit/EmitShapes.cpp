// The emission frame: a random tilt and spin, then the definition's shape
// writes a point into the frame and, for shapes that align, turns it so that
// its local Y axis points away from the shape.
#include "base/x_math.h"
#include "base/x_random.h"
#include "particles/Emit.h"
#include "particles/emit/EmitDef.h"
#include "particles/emit/FrameTurn.h"
#include "particles/emit/ShapeCursor.h"

using namespace emit_frame;

namespace
{
// A count from a quotient: anything not a positive finite number below the
// int range becomes 1, so no conversion is undefined and no remainder is
// taken by 0.
int SafeCount(float q)
{
    // Written as a negated comparison so that NaN, which fails every comparison, also gives 1. The
    // upper bound is the largest float below 2^31. So 7.9 gives 7, while 0.5 and infinity give 1.
    if (!(q >= 1.0f) || q >= 2147483520.0f)
        return 1;
    return (int)q;
}

// rand mod n for a positive n.
} // namespace

// The tilt comes first, so that the spin carries the leaned Y axis round to a random heading. In
// the other order the spin would not move an upright Y axis, and every lean would stay in the XY
// plane. With RANDOM_ANGLE 0 the axis is not leaned and only the spin remains.
void CEmit::SetEmitAngle(matrix4& m)
{
    const float a    = m_pEmitDef->RANDOM_ANGLE;
    const float tilt = x_frand(-a, a);
    const float spin = x_frand(-kPi, kPi);
    TurnZ(m, tilt);
    TurnY(m, spin);
}

// Passes on the result of the two sphere shapes and returns false for the rest. POINT and unknown
// ids leave the frame as it is. Solid and edge variants that share a method are told apart inside
// it by reading SHAPE again.
bool CEmit::GetPosFromShape(matrix4& m)
{
    switch (m_pEmitDef->SHAPE)
    {
    case CEmitDef::LINE:
        ShapeLine(m);
        break;
    case CEmitDef::RECT:
        ShapeRect(m);
        break;
    case CEmitDef::RECT_EDGE:
        ShapeRectEdge(m);
        break;
    case CEmitDef::TRI:
        ShapeTri(m);
        break;
    case CEmitDef::TRI_EDGE:
        ShapeTriEdge(m);
        break;
    case CEmitDef::TRI_CENTER:
        ShapeTriCenter(m);
        break;
    case CEmitDef::CIRCLE:
        ShapeCircle(m);
        break;
    case CEmitDef::SPHERE:
        return ShapeSphere(m);
    case CEmitDef::SPHERE_EDGE:
        return ShapeSphereEdge(m);
    case CEmitDef::BOX:
        ShapeBox(m);
        break;
    case CEmitDef::BOX_EDGE:
        ShapeBoxEdge(m);
        break;
    case CEmitDef::CYLINDER:
    case CEmitDef::CYLINDER_EDGE:
        ShapeCylinder(m);
        break;
    case CEmitDef::CONE:
    case CEmitDef::CONE_EDGE:
        ShapeCone(m);
        break;
    case CEmitDef::CONIC:
    case CEmitDef::CONIC_EDGE:
        ShapeConic(m);
        break;
    case CEmitDef::ENAGON:
    case CEmitDef::ENAGON_EDGE:
        ShapeEnagon(m);
        break;
    case CEmitDef::PYRAMID:
    case CEmitDef::PYRAMID_EDGE:
        ShapePyramid(m);
        break;
    default:
        break;
    }
    return false;
}

// Picks a point on local X from 0 to X: at random without a cursor or with P 0, otherwise one of P
// evenly spaced points that include both ends. X = 8 and P = 5 give a spacing of 2 and the points
// 0, 2, 4, 6, 8.
void CEmit::ShapeLine(matrix4& m)
{
    const CEmitDef& d = *m_pEmitDef;
    const float     X = d.SHAPE_SIZE.x;
    const int       P = d.POINTS_ON_SHAPE;
    float           x;
    if (P == 0 || !m_pShapeData)
        x = X * x_frand(0.0f, 1.0f);
    else
    {
        ShapeCursor& c = *m_pShapeData;
        if (GetEmittedCount() == 0)
        {
            // A single point would divide by 0, so its divisor is 1.
            c.spacing = X / (P < 2 ? 1.0f : (float)(P - 1));
            c.pos[0]  = 0.0f;
            c.counter = 0;
        }
        if (d.Flag(CEmitDef::FLAG_RANDOM_SPREAD))
            x = c.spacing * (float)RandMod(P);
        else
        {
            // The wrap is tested before the point is read, so point P + 1 starts again at 0.
            if (c.counter >= P)
            {
                c.counter = 0;
                c.pos[0]  = 0.0f;
            }
            x = c.pos[0];
            c.pos[0] += c.spacing;
            c.counter++;
        }
    }
    WritePoint(m, x, 0.0f, 0.0f);
}

// Centred on the origin. The lattice uses square cells of area X * Z / P to choose its counts,
// then stretches the steps so that the outer points lie on the border. X = 4, Z = 2 and P = 8 give
// a cell side of 1, counts of 4 and 2, and steps of 4/3 and 2.
void CEmit::ShapeRect(matrix4& m)
{
    const CEmitDef& d = *m_pEmitDef;
    const float     X = d.SHAPE_SIZE.x, Z = d.SHAPE_SIZE.z;
    const int       P = d.POINTS_ON_SHAPE;
    float           x, z;
    if (P == 0 || !m_pShapeData)
    {
        x = X * x_frand(-0.5f, 0.5f);
        z = Z * x_frand(-0.5f, 0.5f);
    }
    else
    {
        ShapeCursor& c = *m_pShapeData;
        if (GetEmittedCount() == 0)
        {
            const float dd = x_sqrt(X * Z / (float)P);
            c.spacing      = dd;
            // A rectangle with no area makes dd 0 and the quotients infinite or undefined;
            // SafeCount turns those into 1.
            c.count0       = SafeCount(X / dd);
            c.count2       = SafeCount(Z / dd);
            c.index0 = c.index2 = 0;
            c.pos[0]            = -X / 2;
            c.pos[1]            = -Z / 2;
            c.step[0]           = X / (c.count0 == 1 ? 1.0f : (float)(c.count0 - 1));
            c.step[1]           = Z / (c.count2 == 1 ? 1.0f : (float)(c.count2 - 1));
            c.counter           = 0;
        }
        if (d.Flag(CEmitDef::FLAG_RANDOM_SPREAD))
        {
            // Here pos stays at the corner set up by the first emission, as only the ordered walk
            // moves it.
            x = c.pos[0] + c.step[0] * (float)RandMod(c.count0);
            z = c.pos[1] + c.step[1] * (float)RandMod(c.count2);
        }
        else
        {
            if (c.counter >= P)
            {
                c.counter = c.index0 = c.index2 = 0;
                c.pos[0]                        = -X / 2;
                c.pos[1]                        = -Z / 2;
            }
            x = c.pos[0];
            z = c.pos[1];
            c.index0++;
            c.counter++;
            if (c.index0 < c.count0)
                c.pos[0] += c.step[0];
            else
            {
                c.index0 = 0;
                c.pos[0] = -X / 2;
                c.index2++;
                // Past the last row z stays put, so leftover points repeat that row until P are
                // out. With X = Z = 1 and P = 5 the lattice is 2 by 2, and the fifth point repeats
                // the first of row two.
                if (c.index2 < c.count2)
                    c.pos[1] += c.step[1];
            }
        }
    }
    WritePoint(m, x, 0.0f, z);
}

void CEmit::ShapeRectEdge(matrix4& m)
{
    const CEmitDef& d = *m_pEmitDef;
    const float     X = d.SHAPE_SIZE.x, Z = d.SHAPE_SIZE.z;
    const int       P = d.POINTS_ON_SHAPE;
    float           x, z;
    if (P == 0 || !m_pShapeData)
    {
        const int   side = x_irand(0, 1);
        // Choosing the side pair by length keeps the density even: with X = 3 and Z = 1, three
        // quarters of the points fall on the X sides.
        const float r    = x_frand(0.0f, X + Z);
        if (r < X)
        {
            x = X * x_frand(-0.5f, 0.5f);
            z = side == 1 ? Z / 2 : -Z / 2;
        }
        else
        {
            x = side == 1 ? X / 2 : -X / 2;
            z = Z * x_frand(-0.5f, 0.5f);
        }
    }
    else
    {
        ShapeCursor& c = *m_pShapeData;
        if (GetEmittedCount() == 0)
        {
            c.pos[2]  = 2.0f * (X + Z);
            // The outline is closed, so P points need P gaps, not P - 1 as on a line.
            c.spacing = c.pos[2] / (float)P;
            c.walk    = 0.0f;
            c.pos[0]  = -X / 2;
            c.pos[1]  = -Z / 2;
            c.counter = 0;
        }
        if (d.Flag(CEmitDef::FLAG_RANDOM_SPREAD))
            c.walk = c.spacing * (float)RandMod(P);
        else if (c.counter >= P)
        {
            c.counter = 0;
            c.walk    = 0.0f;
        }
        // Maps the distance walked to a point, measured from one corner. With X = 4 and Z = 2, a
        // distance of 6 gives (4, 2), which the shift by pos turns into the corner (2, 1).
        const float dd = c.walk;
        if (dd < X)
        {
            x = dd;
            z = 0.0f;
        }
        else if (dd < X + Z)
        {
            x = X;
            z = dd - X;
        }
        else if (dd < 2 * X + Z)
        {
            x = 2 * X + Z - dd;
            z = Z;
        }
        else
        {
            x = 0.0f;
            z = c.pos[2] - dd;
        }
        c.walk += c.spacing;
        c.counter++;
        x += c.pos[0];
        z += c.pos[1];
    }
    if (d.Flag(CEmitDef::FLAG_SHAPE_ALIGN))
    {
        // The quarter turn lays the frame's Y axis along Z, and the turn by a then points it from
        // the centre through the point. The point is written last because a turn also rotates the
        // translation.
        const float a = x_atan2(x, z);
        TurnX(m, kPi / 2);
        TurnY(m, a);
    }
    WritePoint(m, x, 0.0f, z);
}

void CEmit::ShapeTri(matrix4& m)
{
    const CEmitDef& d = *m_pEmitDef;
    float           u = x_frand(0.0f, 1.0f);
    float           v = x_frand(0.0f, 1.0f);
    // Folds the far half of the parallelogram back onto the triangle, which keeps the spread even:
    // (0.8, 0.6) becomes (0.2, 0.4). The corners are (0, 0), (X, 0) and (Y, Z), so SHAPE_SIZE.y is
    // an x coordinate.
    if (u + v > 1.0f)
    {
        u = 1.0f - u;
        v = 1.0f - v;
    }
    WritePoint(m, d.SHAPE_SIZE.x * u + d.SHAPE_SIZE.y * v, 0.0f, d.SHAPE_SIZE.z * v);
}

void CEmit::ShapeTriCenter(matrix4& m)
{
    const CEmitDef& d = *m_pEmitDef;
    // The mean of the three corners; the one at the origin adds nothing to the sums.
    WritePoint(m, (d.SHAPE_SIZE.x + d.SHAPE_SIZE.y) / 3.0f, 0.0f, d.SHAPE_SIZE.z / 3.0f);
}

void CEmit::ShapeTriEdge(matrix4& m)
{
    const CEmitDef& d = *m_pEmitDef;
    const float     X = d.SHAPE_SIZE.x, Y = d.SHAPE_SIZE.y, Z = d.SHAPE_SIZE.z;
    const int       P = d.POINTS_ON_SHAPE;
    ShapeCursor     scratch;
    ShapeCursor&    c = m_pShapeData ? *m_pShapeData : scratch;
    // Without a cursor the scratch one is new on each call, so the side lengths must be worked out
    // every time, not just at the first emission.
    if (GetEmittedCount() == 0 || !m_pShapeData)
    {
        c.step[0] = X;
        c.step[1] = x_sqrt(Z * Z + Y * Y);
        c.step[2] = x_sqrt(Z * Z + (Y - X) * (Y - X));
        c.pos[2]  = c.step[0] + c.step[1] + c.step[2];
        if (P != 0)
        {
            c.spacing = c.pos[2] / (float)P;
            c.walk    = 0.0f;
            c.aux     = 0;
        }
    }
    float dd;
    if (P == 0 || !m_pShapeData)
        dd = x_frand(0.0f, c.pos[2]);
    else
    {
        if (d.Flag(CEmitDef::FLAG_RANDOM_SPREAD))
            c.walk = c.spacing * (float)RandMod(P);
        if (c.aux >= P)
        {
            c.aux  = 0;
            c.walk = 0.0f;
        }
        dd = c.walk;
        c.walk += c.spacing;
        c.aux++;
    }
    // The walk goes from the origin to (X, 0), on to (Y, Z) and back. For X = 3, Y = 0, Z = 4 the
    // sides are 3, 5 and 4, and a distance of 9 is a quarter of the way along the last side, at
    // (0, 3).
    const float oa = c.step[0], ob = c.step[1], ab = c.step[2];
    float       x, z;
    if (dd < oa)
    {
        x = dd;
        z = 0.0f;
    }
    else if (dd <= oa + ab)
    {
        // A side of length 0 would divide by 0; its start is used instead.
        const float t = ab != 0.0f ? (dd - oa) / ab : 0.0f;
        x             = X + t * (Y - X);
        z             = t * Z;
    }
    else
    {
        const float t = ob != 0.0f ? (dd - oa - ab) / ob : 0.0f;
        x             = (1.0f - t) * Y;
        z             = (1.0f - t) * Z;
    }
    if (d.Flag(CEmitDef::FLAG_SHAPE_ALIGN))
    {
        // Outward is measured from the centroid, since the origin is a corner of this triangle.
        const float a = x_atan2(x - (X + Y) / 3.0f, z - Z / 3.0f);
        TurnX(m, kPi / 2);
        TurnY(m, a);
    }
    WritePoint(m, x, 0.0f, z);
}

void CEmit::ShapeCircle(matrix4& m)
{
    const CEmitDef& d = *m_pEmitDef;
    const float     X = d.SHAPE_SIZE.x, Y = d.SHAPE_SIZE.y, Z = d.SHAPE_SIZE.z;
    const int       P = d.POINTS_ON_SHAPE;
    float           t, r;
    if (P == 0 || !m_pShapeData)
    {
        t             = x_frand(-Y / 2, Y / 2);
        const float u = x_frand(0.0f, 1.0f);
        // X is the outer and Z the inner radius. Squaring u favours the outside: u = 0.5 lies
        // three quarters of the way out.
        r             = Z + (X - Z) * (1.0f - u * u);
    }
    else
    {
        ShapeCursor& c = *m_pShapeData;
        if (GetEmittedCount() == 0)
        {
            // The square root of the sector's area per point. For X = 2, Z = 0, a full turn and P
            // = 12 it is about 1.02, which gives 2 rings of 6 points.
            float dd = x_sqrt(0.5f * Y * (X + Z) * (X - Z) / (float)P);
            // The negated test also catches NaN, so the divisions by dd below never see it or 0.
            if (!(dd >= 0.0001f || dd <= -0.0001f))
                dd = 0.0001f;
            c.spacing = dd;
            c.counter = 0;
            c.rings   = SafeCount(0.5f + (X - Z) / dd);
            c.perRing = P / c.rings;
            if (c.perRing < 1)
                c.perRing = 1;
            c.step[0] = Y / (float)c.perRing;
            c.angle   = -kPi / 2;
            c.radius  = X;
            c.aux     = 0;
        }
        if (d.Flag(CEmitDef::FLAG_RANDOM_SPREAD))
        {
            t = c.step[0] * (float)RandMod(c.perRing);
            r = X - c.spacing * (float)RandMod(c.rings);
        }
        else
        {
            if (c.aux >= P)
            {
                c.aux = c.counter = 0;
                c.angle           = -kPi / 2;
                c.radius          = X;
            }
            t = c.angle;
            r = c.radius;
            c.aux++;
            if (c.counter < c.perRing - 1)
            {
                c.counter++;
                c.angle += c.step[0];
            }
            else
            {
                c.counter = 0;
                c.angle   = -kPi / 2;
                c.radius -= c.spacing;
            }
        }
    }
    if (d.Flag(CEmitDef::FLAG_SHAPE_ALIGN))
    {
        // Leans the Y axis onto +X and writes the point there, so that the last turn swings point
        // and axis together. Here the point must be written before that turn.
        TurnZ(m, -kPi / 2);
        WritePoint(m, r, 0.0f, 0.0f);
        TurnY(m, t);
        return;
    }
    float s, co;
    x_sincos(t, s, co);
    WritePoint(m, r * co, 0.0f, r * s);
}
