/*
 * Pins where an emitter places particles on and inside the solid shapes, and how it turns them
 * when alignment is on. SolidShapeRig joins a definition, an emitter and a ShapeCursor; each call
 * asks the emitter for one matrix, whose translation is the point and whose row 1 is the local Y
 * axis. With a positive point count P, cylinders, cones, boxes and spheres walk a lattice kept in
 * the cursor, and m_EmittedCount decides when it restarts. With P = 0 the points come from the
 * shared x_ random generator, so the exact comparisons seed it first.
 */
#include "base/x_random.h"
#include "particles/Emit.h"
#include "particles/emit/EmitDef.h"
#include "particles/emit/ShapeCursor.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace
{
constexpr float kSolidPi = 3.14159265358979f;

// An emitter of one shape outside any system; Next() counts a spawn, Miss()
// runs the shape for an emission whose particle is not spawned.
struct SolidShapeRig
{
    // The meaning of size depends on the shape: radius, arc and height for a cylinder, the three
    // extents for a box. The fourth value is the top radius of a truncated cone or the side count
    // of a polygon or pyramid. The emitter keeps a pointer to this rig's own def, so a rig must
    // not be copied.
    SolidShapeRig(int shape, vector4 size, int points, u32 flags = 0)
    {
        def.Clear();
        def.m_Flags         = flags;
        def.SHAPE           = shape;
        def.SHAPE_SIZE      = size;
        def.POINTS_ON_SHAPE = points;
        emit.m_pEmitDef     = &def;
        emit.m_pShapeData   = new ShapeCursor;
    }
    matrix4 Miss()
    {
        matrix4 m;
        m.Identity();
        emit.GetPosFromShape(m);
        return m;
    }
    matrix4 Next()
    {
        // The count goes up after the point is taken. With P = 8 the first call sees 0 and the
        // ninth sees 8, both multiples of P, and both start the walk afresh.
        const matrix4 m = Miss();
        emit.m_EmittedCount++;
        return m;
    }
    ShapeCursor& Cursor() { return *emit.m_pShapeData; }
    CEmitDef     def;
    CEmit        emit;
};

// The tolerance absorbs expected values typed with few decimals, such as -0.866 and 0.9511.
void ExpectClose(const vector3& got, const vector3& want, float tolerance = 2e-3f)
{
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

// (r cos t, h, r sin t), the unaligned point around the axis.
vector3 Around(float r, float h, float t) { return {r * std::cos(t), h, r * std::sin(t)}; }

// Angles start at -pi/2, so the first point is (0, h, -r). A radius of 0 gives count copies of (0,
// h, 0), which is how the rings at an apex are written.
std::vector<vector3> Ring(int count, float r, float h, float step)
{
    std::vector<vector3> points;
    for (int n = 0; n < count; ++n)
        points.push_back(Around(r, h, -kSolidPi / 2 + (float)n * step));
    return points;
}

std::vector<vector3> Join(std::initializer_list<std::vector<vector3>> parts)
{
    std::vector<vector3> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}
} // namespace

// Lattice walks, each followed by the restart at the next multiple of P.
TEST(SolidShapes, FixedPointWalks)
{
    // want holds P + 1 points: one whole walk and the point it restarts at.
    struct Case
    {
        const char*          what;
        int                  shape;
        vector4              size;
        int                  points;
        std::vector<vector3> want;
    };
    const float twoPi   = 2 * kSolidPi;
    const float a5      = twoPi / 5;
    // The ring radius at height 1 on a sphere of radius 2, sqrt(4 - 1).
    const float sphereZ = 1.7320508f;
    // A walk is cut off at P even in the middle of a ring. The cylinder surface with P = 8 takes 5
    // points at height 0 and only 3 of the 5 at height 2, then starts over. The solid cone takes
    // 12 points at base radius 4, 12 at the apex, 12 at base radius 2 and 12 more at the apex, 48
    // in all. The box faces take 4 corners on each of 6 faces, so each corner comes up three times
    // before the 25th point restarts.
    const Case  cases[] = {
         {"cylinder surface: 5 per ring, layers at 0 and 2",
          CEmitDef::CYLINDER_EDGE,
          {1, twoPi, 2, 0},
          8,
          Join({Ring(5, 1, 0, a5), Ring(3, 1, 2, a5), Ring(1, 1, 0, a5)})},
         {"solid cylinder: 3 per ring, then radius 0",
          CEmitDef::CYLINDER,
          {1, twoPi, 2, 0},
          8,
          Join({Ring(3, 1, 0, twoPi / 3), Ring(3, 1, 2, twoPi / 3), Ring(2, 0, 0, twoPi / 3), Ring(1, 1, 0, 0)})},
         {"cone surface: base ring then apex",
          CEmitDef::CONE_EDGE,
          {1, twoPi, 1, 0},
          12,
          Join({Ring(6, 1, 0, kSolidPi / 3), Ring(6, 0, 1, kSolidPi / 3), Ring(1, 1, 0, 0)})},
         {"solid cone: two rings, the base radius lowered",
          CEmitDef::CONE,
          {4, twoPi, 2, 0},
          48,
          Join({Ring(12, 4, 0, kSolidPi / 6), Ring(12, 0, 2, kSolidPi / 6), Ring(12, 2, 0, kSolidPi / 6),
                Ring(12, 0, 2, kSolidPi / 6), Ring(1, 4, 0, 0)})},
         {"box: x, then z, then up",
          CEmitDef::BOX,
          {2, 2, 2, 0},
          8,
          {{-1, -1, -1},
           {1, -1, -1},
           {-1, -1, 1},
           {1, -1, 1},
           {-1, 1, -1},
           {1, 1, -1},
           {-1, 1, 1},
           {1, 1, 1},
           {-1, -1, -1}}},
         {"box faces: bottom, top, across x, across z",
          CEmitDef::BOX_EDGE,
          {2, 2, 2, 0},
          24,
          {{-1, -1, -1}, {1, -1, -1},  {-1, -1, 1},  {1, -1, 1},  {-1, 1, -1}, {1, 1, -1},  {-1, 1, 1},
           {1, 1, 1},    {-1, -1, -1}, {-1, 1, -1},  {-1, -1, 1}, {-1, 1, 1},  {1, -1, -1}, {1, 1, -1},
           {1, -1, 1},   {1, 1, 1},    {-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}, {1, 1, -1},  {-1, -1, 1},
           {1, -1, 1},   {-1, 1, 1},   {1, 1, 1},    {-1, -1, -1}}},
         {"solid sphere: pole, ring, next ring",
          CEmitDef::SPHERE,
          {2, twoPi, 0, 0},
          8,
          {{0, -2, 0},
           {0, -1, -sphereZ},
           {-1.5f, -1, -0.866f},
           {-1.5f, -1, 0.866f},
           {0, -1, sphereZ},
           {1.5f, -1, 0.866f},
           {1.5f, -1, -0.866f},
           {0, 1, -sphereZ},
           {0, -2, 0}}},
         {"hemisphere surface: one ring of 5, then the pole",
          CEmitDef::SPHERE_EDGE,
          {1, kSolidPi, 0, 0},
          8,
          {{0, 0, -1},
           {-0.9511f, 0, -0.309f},
           {-0.5878f, 0, 0.809f},
           {0.5878f, 0, 0.809f},
           {0.9511f, 0, -0.309f},
           {0, 1, 0},
           {0, 1, 0},
           {0, 1, 0},
           {0, 0, -1}}},
         {"whole sphere surface: the equator gets the pole's count",
          CEmitDef::SPHERE_EDGE,
          {1, twoPi, 0, 0},
          8,
          {{0, -1, 0}, {0, 0, -1}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, -1, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SolidShapeRig rig(c.shape, c.size, c.points);
        for (size_t i = 0; i < c.want.size(); ++i)
        {
            SCOPED_TRACE(i);
            ExpectClose(rig.Next().GetTranslation(), c.want[i]);
        }
    }
}

// Checks the spacing and counts that the first call leaves in the cursor, since the later points
// of a walk follow from them.
TEST(SolidShapes, LatticeSetUp)
{
    SolidShapeRig surface(CEmitDef::CYLINDER_EDGE, {1, 2 * kSolidPi, 2, 0}, 8);
    surface.Next();
    // On a surface the spacing is the square root of the area per point: sqrt(2 pi * 1 * 2 / 8) =
    // 1.2533. The circumference 6.2832 holds about 5.01 of these, so a ring gets 5 points and the
    // step becomes 2 pi / 5 = 1.2566, which closes the circle evenly.
    EXPECT_NEAR(surface.Cursor().spacing, 1.2533f, 1e-3f);
    EXPECT_NEAR(surface.Cursor().step[0], 1.2566f, 1e-3f);
    EXPECT_EQ(surface.Cursor().perRing, 5);
    EXPECT_EQ(surface.Cursor().count1, 2);
    EXPECT_EQ(surface.Cursor().rings, 1);

    SolidShapeRig solid(CEmitDef::CYLINDER, {1, 2 * kSolidPi, 2, 0}, 8);
    solid.Next();
    // In a solid the spacing is the cube root of the volume per point: the volume is 2 pi, and
    // cbrt(2 pi / 8) = 0.9226.
    EXPECT_NEAR(solid.Cursor().spacing, 0.9226f, 1e-3f);
    EXPECT_EQ(solid.Cursor().perRing, 3);

    SolidShapeRig ball(CEmitDef::SPHERE, {2, 2 * kSolidPi, 0, 0}, 8);
    ball.Next();
    // The same rule for a ball of radius 2: its volume is 33.51, and cbrt(33.51 / 8) = 1.6120.
    EXPECT_NEAR(ball.Cursor().spacing, 1.6120f, 1e-3f);
    EXPECT_NEAR(ball.Cursor().step[2], 1.0155f, 1e-3f);
    EXPECT_EQ(ball.Cursor().perRing, 3);
    EXPECT_EQ(ball.Cursor().count1, 6);
}

// Emissions whose particle is not spawned move the walk on; the solid
// cylinder passes radius 0 and mirrors through the axis; only a multiple of
// P restarts.
TEST(SolidShapes, UnspawnedCallsWalkOnUntilTheCountRestarts)
{
    SolidShapeRig rig(CEmitDef::CYLINDER, {1, 2 * kSolidPi, 2, 0}, 8);
    // The count stops at 7, which is no multiple of 8, so the unspawned calls after this cannot
    // restart the walk.
    for (int i = 0; i < 7; ++i)
        rig.Next();
    matrix4 m;
    for (int i = 0; i < 6; ++i)
        m = rig.Miss(); // points 8 to 13: radius 0 twice round, then -1
    // Points 1 to 6 lie at radius 1 and points 7 to 12 at radius 0. Point 13 has radius -1 at t =
    // -pi/2, which turns (0, 0, -1) into (0, 0, 1).
    ExpectClose(m.GetTranslation(), {0, 0, 1});
    rig.emit.m_EmittedCount = 8;
    ExpectClose(rig.Miss().GetTranslation(), {0, 0, -1});
    ExpectClose(rig.Miss().GetTranslation(), {0, 0, -1}); // still at 8: restarts again

    // The box past its top layer repeats the top layer.
    SolidShapeRig box(CEmitDef::BOX, {2, 2, 2, 0}, 8);
    for (int i = 0; i < 7; ++i)
        box.Next();
    // This takes the eighth point, (1, 1, 1). The ninth would need a third layer and goes back to
    // the first corner of the top one instead.
    box.Miss();
    ExpectClose(box.Miss().GetTranslation(), {-1, 1, -1});

    // The solid sphere shrinks shell after shell and mirrors past its centre.
    SolidShapeRig ball(CEmitDef::SPHERE, {2, 2 * kSolidPi, 0, 0}, 100);
    ball.Next();
    // The count stays at 1 with P = 100, so 400 calls run without a restart, enough for the radius
    // to fall through 0.
    for (int i = 0; i < 400; ++i)
        ball.Miss();
    EXPECT_LT(ball.Cursor().radius, 0.0f);
}

TEST(SolidShapes, AlignedFramesPointAwayFromTheShape)
{
    // A cylinder at t = 0 lies at (R, h, 0) with local Y (1, 0, 0); the
    // aligned walk mirrors the unaligned one across the XY plane.
    SolidShapeRig cyl(CEmitDef::CYLINDER_EDGE, {1, 2 * kSolidPi, 2, 0}, 4, CEmitDef::FLAG_SHAPE_ALIGN);
    cyl.Next();
    // P = 4 gives quarter turns from -pi/2, so the second point is at t = 0. The third is at pi/2,
    // where the unaligned walk would have z = 1 and the mirrored one has z = -1.
    matrix4 m = cyl.Next();
    ExpectClose(m.GetTranslation(), {1, 0, 0});
    ExpectClose(m.GetRow(1), {1, 0, 0});
    m = cyl.Next();
    ExpectClose(m.GetTranslation(), {0, 0, -1});
    ExpectClose(m.GetRow(1), {0, 0, -1});

    // The cone's side normal, (H cos t, R, -H sin t) / sqrt(H^2 + R^2).
    SolidShapeRig cone(CEmitDef::CONE_EDGE, {1, 2 * kSolidPi, 1, 0}, 12, CEmitDef::FLAG_SHAPE_ALIGN);
    cone.Next();
    m                = cone.Next(); // t = -pi/6
    const float t    = -kSolidPi / 6;
    // H and R are both 1, so the length is sqrt(2) and the normal at -pi/6 is about (0.612, 0.707,
    // 0.354).
    const float norm = std::sqrt(2.0f);
    ExpectClose(m.GetRow(1), {std::cos(t) / norm, 1 / norm, -std::sin(t) / norm});
    ExpectClose(m.GetTranslation(), {std::cos(t), 0, -std::sin(t)});

    // The sphere's local Y is radial.
    SolidShapeRig ball(CEmitDef::SPHERE, {2, 2 * kSolidPi, 0, 0}, 8, CEmitDef::FLAG_SHAPE_ALIGN);
    ball.Next();
    m = ball.Next();
    ExpectClose(m.GetTranslation(), {0, -1, -1.7320508f});
    // The point itself divided by the radius 2.
    ExpectClose(m.GetRow(1), {0, -0.5f, -0.8660254f});

    // With RANDOM_SPREAD a whole sphere spins about x: the radius stays.
    SolidShapeRig spun(CEmitDef::SPHERE, {2, 2 * kSolidPi, 0, 0}, 8,
                       CEmitDef::FLAG_SHAPE_ALIGN | CEmitDef::FLAG_RANDOM_SPREAD);
    x_srand(3);
    // Without the spin the first point is the pole (0, -2, 0). A turn about x keeps x at 0 and the
    // length at 2, and the last check makes sure that it did turn.
    const vector3 p = spun.Next().GetTranslation();
    EXPECT_NEAR(p.Length(), 2.0f, 1e-3f);
    EXPECT_NEAR(p.x, 0.0f, 1e-4f);
    EXPECT_GT(std::fabs(p.y + 2.0f), 1e-3f);

    // A pyramid leans by up to pi (solid) or pi/2 (surface) from straight up.
    for (int shape : {CEmitDef::PYRAMID, CEmitDef::PYRAMID_EDGE})
    {
        SolidShapeRig pyr(shape, {1, 2 * kSolidPi, 1, 4}, 0, CEmitDef::FLAG_SHAPE_ALIGN);
        // The y of row 1 is the cosine of the lean. Below -0.5 means a lean of more than 120
        // degrees, while a lean of at most 90 degrees cannot go below 0.
        float         lowest = 1;
        for (int i = 0; i < 200; ++i)
            lowest = std::min(lowest, pyr.Next().GetRow(1).y);
        if (shape == CEmitDef::PYRAMID)
            EXPECT_LT(lowest, -0.5f);
        else
            EXPECT_GE(lowest, -1e-4f);
    }
}

// P = 0 draws in a fixed order; replaying the generator gives the point.
TEST(SolidShapes, RandomPlacementDrawOrder)
{
    struct Case
    {
        const char*                  what;
        int                          shape;
        vector4                      size;
        std::function<vector3(void)> replay;
    };
    // The replays make their draws in separate statements because C++ leaves the evaluation order
    // of function arguments open. Two draws inside one call could swap and no longer match the
    // shape's order.
    const Case cases[] = {
        {"solid cylinder",
         CEmitDef::CYLINDER,
         {2, 3, 4, 0},
         []
         {
             const float h = 4 * x_frand(0, 1);
             const float t = x_frand(-1.5f, 1.5f);
             const float u = x_frand(0, 1);
             // 1 - u * u crowds the points towards the rim: u = 0.5 gives radius 1.5 out of 2.
             return Around(2 * (1 - u * u), h, t);
         }},
        {"solid cone",
         CEmitDef::CONE,
         {2, 3, 4, 0},
         []
         {
             const float u  = x_frand(0, 1);
             // Squaring u favours the wide base: u = 0.5 gives h = 1, where the radius limit is 2
             // * (1 - 1 / 4) = 1.5.
             const float h  = 4 * u * u;
             const float t  = x_frand(-1.5f, 1.5f);
             const float u2 = x_frand(0, 1);
             return Around(2 * (1 - h / 4) * (1 - u2 * u2), h, t);
         }},
        {"box",
         CEmitDef::BOX,
         {2, 4, 6, 0},
         []
         {
             const float x = 2 * x_frand(-0.5f, 0.5f);
             const float y = 4 * x_frand(-0.5f, 0.5f);
             return vector3(x, y, 6 * x_frand(-0.5f, 0.5f));
         }},
        {"polygon surface: the wedge first",
         CEmitDef::ENAGON_EDGE,
         {2, 2 * kSolidPi, 3, 5},
         []
         {
             const float a = 2 * kSolidPi / 5;
             const int   k = x_irand(0, 4);
             const float h = x_frand(0, 3);
             const float w = x_frand(0, 1);
             // A point on the edge from corner (2, 0) to corner (2 cos a, 2 sin a), which the
             // rotation below carries round to wedge k. With w = 0.5 and k = 0 it is the middle of
             // that edge, about (1.309, 0.951).
             const float x = 2 + w * (2 * std::cos(a) - 2), z = w * 2 * std::sin(a);
             const float c = std::cos((float)k * a), s = std::sin((float)k * a);
             return vector3(x * c + z * s, h, -x * s + z * c);
         }},
        {"solid truncated cone",
         CEmitDef::CONIC,
         {2, 3, 4, 1},
         []
         {
             const float u  = x_frand(0, 1);
             // The exponent lies midway between the cone's 2 and the 1 of uniform heights, just as
             // the top radius is half the base radius. u = 0.25 gives h = 0.5 and a radius limit
             // of 1.875.
             const float h  = 4 * std::pow(u, 1.5f);
             const float t  = x_frand(-1.5f, 1.5f);
             const float u2 = x_frand(0, 1);
             return Around((2 - h / 4) * (1 - u2 * u2), h, t);
         }},
        {"sphere surface",
         CEmitDef::SPHERE_EDGE,
         {2, 3, 0, 0},
         []
         {
             // a tips the point away from +Y to either side, up to half the arc, so b needs only
             // half a turn to cover the whole cap.
             const float a = x_frand(-1.5f, 1.5f);
             const float b = x_frand(0, kSolidPi);
             return vector3(2 * std::sin(a) * std::sin(b), 2 * std::cos(a), 2 * std::sin(a) * std::cos(b));
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SolidShapeRig rig(c.shape, c.size, 0);
        for (int seed = 1; seed < 4; ++seed)
        {
            // The replay and the shape start from the same seed, so a shape that takes one draw
            // more, or takes them in another order, lands elsewhere.
            x_srand(seed);
            const vector3 want = c.replay();
            x_srand(seed);
            ExpectClose(rig.Next().GetTranslation(), want);
        }
    }
}

TEST(SolidShapes, AlwaysRandomShapesStayOnTheirShape)
{
    // A fixed seed makes the averages below the same on every run.
    x_srand(11);
    // Equal radii: uniform heights, every surface point at radius R1.
    SolidShapeRig tube(CEmitDef::CONIC_EDGE, {1, 2 * kSolidPi, 2, 1}, 8, CEmitDef::FLAG_RANDOM_SPREAD);
    float         sum = 0;
    for (int i = 0; i < 2000; ++i)
    {
        const vector3 p = tube.Next().GetTranslation();
        EXPECT_NEAR(std::sqrt(p.x * p.x + p.z * p.z), 1.0f, 1e-3f);
        ASSERT_TRUE(p.y >= 0 && p.y < 2);
        sum += p.y;
    }
    // Uniform heights from 0 to 2 have a standard deviation of 0.577, so the mean of 2000 strays
    // by about 0.013, well inside the tolerance.
    EXPECT_NEAR(sum / 2000, 1.0f, 0.05f);
    // A top radius of 0 favours the base like the cone (mean H/3); a wider
    // top flips it (mean 2H/3).
    for (float top : {0.0f, 3.0f})
    {
        SolidShapeRig cone(CEmitDef::CONIC, {top == 0 ? 1.0f : 0.0f, 2 * kSolidPi, 3, top}, 0);
        sum = 0;
        for (int i = 0; i < 2000; ++i)
            sum += cone.Next().GetTranslation().y;
        EXPECT_NEAR(sum / 2000, top == 0 ? 1.0f : 2.0f, 0.1f);
    }

    // A 4-sided prism of corner radius 1: the square |x| + |z| = 1.
    SolidShapeRig square(CEmitDef::ENAGON_EDGE, {1, 2 * kSolidPi, 2, 4}, 0);
    SolidShapeRig filled(CEmitDef::ENAGON, {1, 2 * kSolidPi, 2, 4}, 0);
    for (int i = 0; i < 200; ++i)
    {
        const vector3 p = square.Next().GetTranslation();
        EXPECT_NEAR(std::fabs(p.x) + std::fabs(p.z), 1.0f, 1e-3f);
        const vector3 q = filled.Next().GetTranslation();
        EXPECT_LE(std::fabs(q.x) + std::fabs(q.z), 1.001f);
    }

    // The pyramid narrows to its apex: |x| + |z| = 1 - h / H.
    SolidShapeRig pyramid(CEmitDef::PYRAMID_EDGE, {1, 2 * kSolidPi, 2, 4}, 0);
    for (int i = 0; i < 200; ++i)
    {
        const vector3 p = pyramid.Next().GetTranslation();
        // The height is 2, so halfway up, at y = 1, the sum has to be 0.5.
        EXPECT_NEAR(std::fabs(p.x) + std::fabs(p.z), 1 - p.y / 2, 1e-3f);
    }
}

// Random face pairs are equally likely whatever their area.
TEST(SolidShapes, BoxFacePairsEquallyLikely)
{
    x_srand(21);
    // By area the two 1 x 1 end faces would get 2 parts of 42, about 5 percent; choosing one of
    // the three pairs first gives them a third.
    SolidShapeRig slab(CEmitDef::BOX_EDGE, {10, 1, 1, 0}, 0);
    int           endFaces = 0;
    // A point on an end face has |x| = 5. One on another face hardly ever comes within 1e-4 of
    // that, so it does not disturb the count.
    for (int i = 0; i < 3000; ++i)
        endFaces += std::fabs(std::fabs(slab.Next().GetTranslation().x) - 5) < 1e-4f;
    EXPECT_NEAR(endFaces / 3000.0f, 1.0f / 3, 0.04f);
}

// Zero sizes, arcs, openings and side counts and negative P stay defined:
// counts take their clamps and no point is undefined.
TEST(SolidShapes, DegenerateDefinitionsStayDefined)
{
    struct Case
    {
        int     shape;
        vector4 size;
        int     points;
        u32     flags;
    };
    // The rows mix zero radii, arcs and heights, negative radii, a zero, negative or fractional
    // side count, boxes without extent and negative P, with and without the flags.
    const Case cases[] = {
        {CEmitDef::CYLINDER, {0, 0, 0, 0}, 8, 0},
        {CEmitDef::CYLINDER_EDGE, {1, 0, 2, 0}, 8, 0},
        {CEmitDef::CYLINDER, {1, 6, 2, 0}, -5, 0},
        {CEmitDef::CONE, {0, 6, 0, 0}, 8, CEmitDef::FLAG_SHAPE_ALIGN},
        {CEmitDef::CONE_EDGE, {1, 6, 0, 0}, -8, 0},
        {CEmitDef::CONE, {1, 6, 0, 0}, 0, 0},
        {CEmitDef::CONIC, {0, 6, 0, 0}, 0, CEmitDef::FLAG_SHAPE_ALIGN},
        {CEmitDef::CONIC_EDGE, {-1, 6, 2, -3}, 0, 0},
        {CEmitDef::ENAGON, {1, 6, 2, 0}, 0, CEmitDef::FLAG_SHAPE_ALIGN},
        {CEmitDef::ENAGON_EDGE, {1, 6, 2, -7}, 0, 0},
        {CEmitDef::PYRAMID, {1, 6, 0, 0}, 0, CEmitDef::FLAG_SHAPE_ALIGN},
        {CEmitDef::PYRAMID_EDGE, {1, 6, 0, 0.5f}, 0, 0},
        {CEmitDef::BOX, {0, 0, 0, 0}, 8, CEmitDef::FLAG_RANDOM_SPREAD},
        {CEmitDef::BOX, {4, 0.1f, 0.1f, 0}, 8, CEmitDef::FLAG_RANDOM_SPREAD},
        {CEmitDef::BOX, {2, 2, 2, 0}, -8, 0},
        {CEmitDef::BOX_EDGE, {0, 0, 0, 0}, 8, 0},
        {CEmitDef::BOX_EDGE, {2, 2, 2, 0}, -3, 0},
        {CEmitDef::SPHERE, {0, 0, 0, 0}, 8, 0},
        {CEmitDef::SPHERE, {1, 0, 0, 0}, -8, CEmitDef::FLAG_SHAPE_ALIGN},
        {CEmitDef::SPHERE_EDGE, {1, 0, 0, 0}, 8, 0},
        {CEmitDef::SPHERE_EDGE, {1, 6, 0, 0}, -8, 0},
    };
    for (const Case& c : cases)
    {
        SolidShapeRig rig(c.shape, c.size, c.points, c.flags);
        for (int i = 0; i < 40; ++i)
        {
            // Every third call is an unspawned one, so 27 of the 40 are counted and the count
            // passes 8, 16 and 24. Rows with P = 8 are thus checked across restarts as well as
            // between them.
            const matrix4 m = (i % 3 == 2) ? rig.Miss() : rig.Next();
            const vector3 p = m.GetTranslation();
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << c.shape << " at " << i;
        }
        // The CONE and PYRAMID rows above all have height 0. A tall one added to the table would
        // fail this check.
        if (c.shape == CEmitDef::PYRAMID || c.shape == CEmitDef::CONE)
        {
            EXPECT_EQ(rig.Next().GetTranslation().y, 0.0f) << "a flat shape places at h = 0";
        }
    }
    // A zero-area box keeps at least one layer and row.
    SolidShapeRig thin(CEmitDef::BOX, {4, 0.1f, 0.1f, 0}, 8, CEmitDef::FLAG_RANDOM_SPREAD);
    thin.Next();
    // A height and depth of 0.1 leave no room for a second layer or row, and a count of 0 would
    // leave the walk without a point.
    EXPECT_EQ(thin.Cursor().count1, 1);
    EXPECT_EQ(thin.Cursor().count2, 1);
}
