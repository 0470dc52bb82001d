// Boxes and spheres, solid and surface. With P fixed points they walk a
// lattice that restarts whenever the emitted count is a multiple of P (the
// box with RANDOM_SPREAD picks among its points instead).
#include "base/x_math.h"
#include "base/x_random.h"
#include "particles/Emit.h"
#include "particles/emit/EmitDef.h"
#include "particles/emit/FrameTurn.h"
#include "particles/emit/ShapeCursor.h"

using namespace emit_frame;

namespace
{

// A random direction for the frame's Y axis; boxes have no outward normal
// they keep to.
void AlignBox(matrix4& m)
{
    const float a = x_frand(0.0f, 2 * kPi);
    TurnX(m, a);
    const float b = x_frand(0.0f, kPi);
    TurnY(m, b);
}

// Any axis other than 0 or 1 reads as z.
float Extent(const vector4& size, int axis) { return axis == 0 ? size.x : axis == 1 ? size.y : size.z; }

// The box faces' pairs: the axes u and v run along and the pair's own axis.
struct FacePair
{
    int u, v, w;
};
// The pairs are, in order, the y faces, the x faces and the z faces. The switch on c.aux in
// ShapeBoxEdge maps u, v and w back to x, y and z and has to agree with these rows.
constexpr FacePair kPairs[3] = {{0, 2, 1}, {1, 2, 0}, {0, 1, 2}};

// Puts the cursor at the low corner of the pair's negative face. It reads c.spacing, so the setup
// at emitted count 0 must have run, and it leaves step[0] alone.
void LayOutPair(ShapeCursor& c, const vector4& size, int pair)
{
    const FacePair& fp = kPairs[pair];
    c.pos[0]           = -Extent(size, fp.u) / 2;
    c.pos[1]           = -Extent(size, fp.v) / 2;
    c.pos[2]           = -Extent(size, fp.w) / 2;
    c.count0           = ClampedCount(Extent(size, fp.u) / c.spacing, 2);
    c.count2           = ClampedCount(Extent(size, fp.v) / c.spacing, 2);
}

// Sphere placement: aligned, the frame's Y axis points out through the
// point; a whole sphere with RANDOM_SPREAD spins about x at random.
void PlaceOnSphere(matrix4& m, const CEmitDef& d, float a, float r, float b)
{
    // Without the align flag only the position is written and the frame is not turned.
    if (!d.Flag(CEmitDef::FLAG_SHAPE_ALIGN))
    {
        float sa, ca, sb, cb;
        x_sincos(a, sa, ca);
        x_sincos(b, sb, cb);
        WritePoint(m, r * sa * sb, r * ca, r * sa * cb);
        return;
    }
    // The point has to be written before the turns, since they carry it round: (0, r, 0) turned by
    // a about x and b about y lands on the same spot as the sine and cosine form above.
    WritePoint(m, 0.0f, r, 0.0f);
    TurnX(m, a);
    TurnY(m, b);
    const float A = d.SHAPE_SIZE.y;
    if (d.Flag(CEmitDef::FLAG_RANDOM_SPREAD) && Abs(A - 2 * kPi) < 0.0001f)
        TurnX(m, x_frand(0.0f, kPi));
}

// At a = 0 or plus or minus pi the ring shrinks to a single point, whatever b is. The tolerance
// absorbs the rounding that builds up as a is stepped.
bool AtPole(float a) { return Abs(a) < 0.0001f || Abs(Abs(a) - kPi) < 0.0001f; }
} // namespace

void CEmit::ShapeBox(matrix4& m)
{
    const CEmitDef& d = *m_pEmitDef;
    const float     X = d.SHAPE_SIZE.x, Y = d.SHAPE_SIZE.y, Z = d.SHAPE_SIZE.z;
    const int       P = d.POINTS_ON_SHAPE;
    float           x, y, z;
    // This test also keeps a zero P away from the division and the remainder below.
    if (P == 0 || !m_pShapeData)
    {
        x = X * x_frand(-0.5f, 0.5f);
        y = Y * x_frand(-0.5f, 0.5f);
        z = Z * x_frand(-0.5f, 0.5f);
    }
    else
    {
        ShapeCursor& c = *m_pShapeData;
        if (GetEmittedCount() == 0)
        {
            // Each point gets an equal share of the volume, and the cube root of that share is the
            // spacing. With X = Y = Z = 2 and P = 8, dd is 1, each axis has 2 points and the step
            // is 2, which gives the eight corners.
            const float dd = x_pow(X * Y * Z / (float)P, 1.0f / 3.0f);
            c.spacing      = dd;
            // The lower limit of 2 matters because step[0] divides by count0 - 1.
            c.count0       = ClampedCount(X / dd, 2);
            c.count2       = ClampedCount(Z / dd, 1);
            c.count1       = ClampedCount(Y / dd, 1);
            c.pos[0]       = -X / 2;
            c.pos[1]       = -Z / 2;
            c.step[0]      = X / (float)(c.count0 - 1);
        }
        if (d.Flag(CEmitDef::FLAG_RANDOM_SPREAD))
        {
            // This branch never moves the cursor, so pos[0] and pos[1] still hold the low corner
            // from the setup. The y start is worked out here because the setup does not fill
            // pos[2].
            x = c.pos[0] + c.step[0] * (float)RandMod(c.count0);
            y = -Y / 2 + c.step[0] * (float)RandMod(c.count1);
            z = c.pos[1] + c.step[0] * (float)RandMod(c.count2);
        }
        else
        {
            // In the cursor, pos[1] with index2 and count2 belongs to z, and pos[2] with index1
            // and count1 belongs to y. The walk runs along x fastest, then z, then y.
            if (GetEmittedCount() % P == 0)
            {
                c.index0 = c.index1 = c.index2 = 0;
                c.pos[0]                       = -X / 2;
                c.pos[2]                       = -Y / 2;
                c.pos[1]                       = -Z / 2;
            }
            x = c.pos[0];
            y = c.pos[2];
            z = c.pos[1];
            if (++c.index0 < c.count0)
                c.pos[0] += c.step[0];
            else
            {
                c.index0 = 0;
                c.pos[0] = -X / 2;
                if (++c.index2 < c.count2)
                    c.pos[1] += c.step[0];
                else
                {
                    c.index2 = 0;
                    c.pos[1] = -Z / 2;
                    // Past the top layer the top layer repeats.
                    if (c.index1 < c.count1)
                        c.index1++;
                    // With count1 = 2, the first finished layer makes index1 1 and raises y; the
                    // second makes it 2, and y stays where it is.
                    if (c.index1 < c.count1)
                        c.pos[2] += c.step[0];
                }
            }
        }
    }
    // The frame is turned before the point is written, the reverse of the order in PlaceOnSphere,
    // where the turns must move the point.
    if (d.Flag(CEmitDef::FLAG_SHAPE_ALIGN))
        AlignBox(m);
    WritePoint(m, x, y, z);
}

void CEmit::ShapeBoxEdge(matrix4& m)
{
    const CEmitDef& d = *m_pEmitDef;
    const float     X = d.SHAPE_SIZE.x, Y = d.SHAPE_SIZE.y, Z = d.SHAPE_SIZE.z;
    const int       P = d.POINTS_ON_SHAPE;
    float           x = 0.0f, y = 0.0f, z = 0.0f;
    if (P == 0 || !m_pShapeData)
    {
        // Each pair equally likely whatever its area.
        switch (RandMod(3))
        {
        case 0:
            x = X * x_frand(-0.5f, 0.5f);
            y = Y * x_frand(-0.5f, 0.5f);
            z = x_irand(0, 1) == 1 ? Z / 2 : -Z / 2;
            break;
        case 1:
            x = X * x_frand(-0.5f, 0.5f);
            y = x_irand(0, 1) == 1 ? Y / 2 : -Y / 2;
            z = Z * x_frand(-0.5f, 0.5f);
            break;
        default:
            x = x_irand(0, 1) == 1 ? X / 2 : -X / 2;
            y = Y * x_frand(-0.5f, 0.5f);
            z = Z * x_frand(-0.5f, 0.5f);
            break;
        }
    }
    else
    {
        ShapeCursor& c = *m_pShapeData;
        if (GetEmittedCount() == 0)
        {
            // The total area of the six faces divided by P is the area for one point, and its root
            // is the spacing. With X = Y = Z = 2 and P = 24, dd is 1 and each face gets 2 by 2
            // points, 24 in all.
            const float dd = x_sqrt(2.0f * (Z * (X + Y) + X * Y) / (float)P);
            c.spacing      = dd;
            c.count0       = ClampedCount(X / dd, 2);
            c.count2       = ClampedCount(Z / dd, 2);
            c.count1       = 2;
            c.step[0]      = X / (float)(c.count0 - 1);
        }
        // Zero is a multiple of P too, so the first emission runs the setup above and then this
        // restart, which lays out the first pair using the new spacing.
        if (GetEmittedCount() % P == 0)
        {
            c.index0 = c.index1 = c.index2 = 0;
            c.aux                          = 0;
            LayOutPair(c, d.SHAPE_SIZE, 0);
        }
        // The point is taken before the cursor moves, so the code below prepares the next
        // emission.
        const float u = c.pos[0], v = c.pos[1], w = c.pos[2];
        switch (c.aux)
        {
        case 0:
            x = u, y = w, z = v;
            break;
        case 1:
            x = w, y = u, z = v;
            break;
        case 2:
            x = u, y = v, z = w;
            break;
        default: // past the third pair: the centre until the restart
            break;
        }
        if (c.aux <= 2)
        {
            const FacePair& fp = kPairs[c.aux];
            if (++c.index0 < c.count0)
                c.pos[0] += c.step[0];
            else
            {
                c.index0 = 0;
                c.pos[0] = -Extent(d.SHAPE_SIZE, fp.u) / 2;
                if (++c.index2 < c.count2)
                    c.pos[1] += c.step[0];
                else
                {
                    c.index2 = 0;
                    c.pos[1] = -Extent(d.SHAPE_SIZE, fp.v) / 2;
                    c.index1++;
                }
            }
            // index1 counts the finished faces of the pair: after one, w moves to the positive
            // face; after two, the next pair begins.
            if (c.index1 == 1)
                c.pos[2] = Extent(d.SHAPE_SIZE, fp.w) / 2;
            else if (c.index1 == 2)
            {
                c.index1 = 0;
                c.aux++;
                // kPairs has three rows, so nothing is laid out once aux reaches 3.
                if (c.aux <= 2)
                    LayOutPair(c, d.SHAPE_SIZE, c.aux);
            }
        }
    }
    if (d.Flag(CEmitDef::FLAG_SHAPE_ALIGN))
        AlignBox(m);
    WritePoint(m, x, y, z);
}

bool CEmit::ShapeSphere(matrix4& m)
{
    const CEmitDef& d = *m_pEmitDef;
    const float     R = d.SHAPE_SIZE.x, A = d.SHAPE_SIZE.y;
    const int       P = d.POINTS_ON_SHAPE;
    float           a, b, r;
    if (P == 0 || !m_pShapeData)
    {
        // Since a takes both signs, half a turn of b is enough to reach all the way round the y
        // axis.
        a             = x_frand(-A / 2, A / 2);
        b             = x_frand(0.0f, kPi);
        const float u = x_frand(0.0f, 1.0f);
        // Cubing u crowds the points toward the surface: u = 0.5 gives 0.875 R, so half of them
        // lie in the outer eighth of the radius.
        r             = R * (1.0f - u * u * u);
    }
    else
    {
        ShapeCursor& c = *m_pShapeData;
        if (GetEmittedCount() == 0)
        {
            // With A = 2 pi the product is the full volume, 4/3 pi R cubed, and the cube root of
            // one point's share is the spacing between shells.
            const float dd = x_pow((2.0f / 3.0f) * R * R * R * A / (float)P, 1.0f / 3.0f);
            c.spacing      = dd;
            // The angle that one spacing spans at half the radius; it sets both how many rings
            // there are and how many points each has.
            c.step[2]      = x_atan2(dd, R / 2);
            // perRing holds the number of steps a takes from -A/2 up to 0, and count1 the points
            // round one ring. The walk turns b through a full circle, so half the range of a
            // covers the shape.
            c.perRing      = ClampedCount(0.5f * A / c.step[2], 1);
            c.count1       = ClampedCount(2 * kPi / c.step[2], 1);
            c.step[0]      = 0.5f * A / (float)c.perRing;
            c.step[1]      = 2 * kPi / (float)c.count1;
        }
        if (GetEmittedCount() % P == 0)
        {
            c.counter = 0;
            c.index1  = 0;
            c.angle   = -A / 2;
            c.radius  = R;
            c.angle2  = 0.0f;
        }
        a = c.angle;
        r = c.radius;
        b = c.angle2;
        // A pole gives one point and the walk moves on. With perRing = 2, count1 = 4 and A = 2 pi,
        // a shell has 1 + 4 + 1 = 6 points.
        if (!AtPole(a) && c.index1 < c.count1 - 1)
        {
            c.index1++;
            c.angle2 += c.step[1];
        }
        else
        {
            c.index1 = 0;
            c.angle2 = 0.0f;
            if (c.counter < c.perRing)
            {
                c.counter++;
                c.angle += c.step[0];
            }
            else
            {
                // The next shell inward; past the centre the points mirror.
                c.counter = 0;
                c.angle   = -A / 2;
                c.radius -= c.spacing;
            }
        }
    }
    PlaceOnSphere(m, d, a, r, b);
    return false;
}

bool CEmit::ShapeSphereEdge(matrix4& m)
{
    const CEmitDef& d = *m_pEmitDef;
    const float     R = d.SHAPE_SIZE.x, A = d.SHAPE_SIZE.y;
    const int       P = d.POINTS_ON_SHAPE;
    float           a, b, r = R;
    if (P == 0 || !m_pShapeData)
    {
        a = x_frand(-A / 2, A / 2);
        b = x_frand(0.0f, kPi);
    }
    else
    {
        ShapeCursor& c = *m_pShapeData;
        // K is the point count of the widest ring, where the sine of a is 1. For A = 2 pi and P =
        // 35 it is about 8.4, giving 8 points and 35 / 8 = 4 steps of pi / 4.
        const float  K = x_sqrt((float)P * 4 * kPi / A);
        if (GetEmittedCount() == 0)
        {
            c.count1  = ClampedCount(K, 1);
            c.perRing = ClampedDiv(P, c.count1, 1);
            c.step[0] = 0.5f * A / (float)c.perRing;
            c.step[1] = 2 * kPi / (float)c.count1;
            c.radius  = R;
        }
        if (GetEmittedCount() % P == 0)
        {
            // The walk overwrites count1 and step[1] at each ring, so a restart has to restore
            // them; perRing, step[0] and radius keep their values from the setup.
            c.count1  = ClampedCount(K, 1);
            c.counter = 0;
            c.index1  = 0;
            c.angle   = -A / 2;
            c.angle2  = 0.0f;
            c.step[1] = 2 * kPi / (float)c.count1;
        }
        a = c.angle;
        r = c.radius;
        b = c.angle2;
        if (!AtPole(a) && c.index1 < c.count1 - 1)
        {
            c.index1++;
            c.angle2 += c.step[1];
        }
        else
        {
            // The next ring's count follows the ring just finished; the last
            // ring repeats until the restart.
            c.index1  = 0;
            c.angle2  = 0.0f;
            // The sine is 0 at a pole, so the lower limit of 1 keeps the division on the next line
            // valid.
            c.count1  = ClampedCount(Abs(x_sin(a)) * K, 1);
            c.step[1] = 2 * kPi / (float)c.count1;
            if (c.counter < c.perRing)
            {
                c.counter++;
                c.angle += c.step[0];
            }
        }
    }
    PlaceOnSphere(m, d, a, r, b);
    return false;
}
