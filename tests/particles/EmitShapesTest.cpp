/*
 * Tests where each emitter shape places its particles and how it turns them. A small rig joins one
 * definition, one emitter and one cursor without a particle system, and the tests ask for frames
 * one after another. The emitter's count of spawned particles ties the calls together: while it is
 * zero the cursor starts from the first point, so the rig raises it after each frame. Fixed walks
 * are compared with worked positions, while random placement is checked against the bounds of the
 * shape.
 */
#include "base/x_random.h"
#include "particles/Emit.h"
#include "particles/emit/EmitDef.h"
#include "particles/emit/ShapeCursor.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace
{
constexpr float kPi = 3.14159265358979f;

// An emitter of one definition with its cursor, outside any system.
struct ShapeRig
{
    // The emitter keeps a pointer to the definition inside the same rig, so a copied or moved rig
    // would still point into the old one.
    explicit ShapeRig(int shape, vector4 size, int points, u32 flags = 0)
    {
        def.Clear();
        def.m_Flags         = flags;
        def.SHAPE           = shape;
        def.SHAPE_SIZE      = size;
        def.POINTS_ON_SHAPE = points;
        emit.m_pEmitDef     = &def;
        emit.m_pShapeData   = new ShapeCursor;
    }
    // The frame of one emission; a particle counts as spawned after it.
    matrix4 Next()
    {
        matrix4 m;
        m.Identity();
        // The shape code combines its result with the frame it is handed, so the frame has to
        // start as identity to read the bare shape position.
        emit.GetPosFromShape(m);
        emit.m_EmittedCount++;
        return m;
    }
    CEmitDef def;
    CEmit    emit;
};

// The tolerance leaves room for rounded constants in the tables, such as 0.746657, and for the
// sines and cosines of the circle.
void ExpectNear(const vector3& got, const vector3& want)
{
    EXPECT_NEAR(got.x, want.x, 1e-3f);
    EXPECT_NEAR(got.y, want.y, 1e-3f);
    EXPECT_NEAR(got.z, want.z, 1e-3f);
}
} // namespace

// Fixed points walked in order, restarting after P points.
TEST(EmitShapes, FixedPointWalks)
{
    // Most rows list one point more than the count, so that the last entry shows the return to the
    // start.
    struct Case
    {
        const char*          what;
        int                  shape;
        vector4              size;
        int                  points;
        std::vector<vector3> want;
    };
    const float r2      = 0.746657f; // 2 - the circle's ring spacing
    // The line puts 5 points on a length of 4, so they are 4 / (5 - 1) = 1 apart. The rectangle
    // edge is 12 long, so 6 points are 2 apart. The triangle has sides 3, 4 and 5, so 4 points are
    // 3 apart: the third lies 3/5 along the slope at (1.2, 2.4), and the fourth 1 past the far
    // corner, at z = 3. The centre is a third of each leg.
    const Case  cases[] = {
         {"line", CEmitDef::LINE, {4, 0, 0, 0}, 5, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {0, 0, 0}}},
         {"line of one point", CEmitDef::LINE, {4, 0, 0, 0}, 1, {{0, 0, 0}, {0, 0, 0}}},
         {"rectangle", CEmitDef::RECT, {2, 0, 2, 0}, 4, {{-1, 0, -1}, {1, 0, -1}, {-1, 0, 1}, {1, 0, 1}, {-1, 0, -1}}},
         {"rectangle edge",
          CEmitDef::RECT_EDGE,
          {4, 0, 2, 0},
          6,
          {{-2, 0, -1}, {0, 0, -1}, {2, 0, -1}, {2, 0, 1}, {0, 0, 1}, {-2, 0, 1}, {-2, 0, -1}}},
         {"triangle edge",
          CEmitDef::TRI_EDGE,
          {3, 0, 4, 0},
          4,
          {{0, 0, 0}, {3, 0, 0}, {1.2f, 0, 2.4f}, {0, 0, 3}, {0, 0, 0}}},
         {"circle of two rings",
          CEmitDef::CIRCLE,
          {2, 2 * kPi, 0, 0},
          8,
          {{0, 0, -2}, {2, 0, 0}, {0, 0, 2}, {-2, 0, 0}, {0, 0, -r2}, {r2, 0, 0}, {0, 0, r2}, {-r2, 0, 0}, {0, 0, -2}}},
         {"triangle centre", CEmitDef::TRI_CENTER, {3, 0, 3, 0}, 0, {{1, 0, 1}, {1, 0, 1}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new rig for each row brings the count back to zero and the cursor to the first point.
        ShapeRig rig(c.shape, c.size, c.points);
        for (const vector3& want : c.want)
            ExpectNear(rig.Next().GetTranslation(), want);
    }
}

TEST(EmitShapes, CursorsStartAgainUntilAParticleIsSpawned)
{
    ShapeRig rig(CEmitDef::LINE, {4, 0, 0, 0}, 5);
    matrix4  m;
    for (int i = 0; i < 3; ++i)
    {
        m.Identity();
        rig.emit.GetPosFromShape(m); // nothing spawned: always the first point
        ExpectNear(m.GetTranslation(), {0, 0, 0});
    }
    // This call still returns the first point, but it raises the count, so the next one moves on
    // by 1.
    rig.Next();
    ExpectNear(rig.Next().GetTranslation(), {1, 0, 0});
}

TEST(EmitShapes, AlignedFramesPointAwayFromTheShape)
{
    // A point at (2, 0, 0) on the right side of a 4 by 2 rectangle.
    ShapeRig side(CEmitDef::RECT_EDGE, {4, 0, 2, 0}, 12, CEmitDef::FLAG_SHAPE_ALIGN);
    matrix4  m;
    // The edge is 12 long and has 12 points, so they are 1 apart. From the corner (-2, -1), five
    // steps lead to (2, 0), the sixth point.
    for (int i = 0; i < 6; ++i)
        m = side.Next();
    ExpectNear(m.GetTranslation(), {2, 0, 0});
    ExpectNear(m.GetRow(1), {1, 0, 0});

    // The aligned circle mirrors the unaligned one; Y points outward.
    ShapeRig circle(CEmitDef::CIRCLE, {2, 2 * kPi, 0, 0}, 8, CEmitDef::FLAG_SHAPE_ALIGN);
    // The first frame is skipped. Without alignment the third point would be at z = 2; with it,
    // the point is at z = -2.
    circle.Next();
    const matrix4 second = circle.Next(); // angle 0
    ExpectNear(second.GetTranslation(), {2, 0, 0});
    ExpectNear(second.GetRow(1), {1, 0, 0});
    const matrix4 third = circle.Next(); // angle pi/2
    ExpectNear(third.GetTranslation(), {0, 0, -2});
    ExpectNear(third.GetRow(1), {0, 0, -1});
}

TEST(EmitShapes, TheEmissionAngleDrawsTiltThenSpin)
{
    CEmitDef def;
    def.RANDOM_ANGLE = 0.5f;
    CEmit emit;
    emit.m_pEmitDef = &def;
    // Drawing the two numbers here and then seeding again makes SetEmitAngle draw the same pair.
    // The order matters: swapped draws would give another tilt and spin for the same seed.
    x_srand(77);
    const float tilt = x_frand(-0.5f, 0.5f);
    const float spin = x_frand(-kPi, kPi);
    x_srand(77);
    matrix4 m;
    m.Identity();
    emit.SetEmitAngle(m);
    // The Y axis leans from the vertical by the tilt, which leaves cos(tilt) upright, and the spin
    // turns the remaining sin(tilt) around the vertical.
    ExpectNear(m.GetRow(1), {-std::sin(tilt) * std::cos(spin), std::cos(tilt), std::sin(tilt) * std::sin(spin)});
    ExpectNear(m.GetTranslation(), {0, 0, 0});
}

TEST(EmitShapes, RandomPlacementStaysOnTheShape)
{
    struct Case
    {
        const char* what;
        int         shape;
        vector4     size;
        int         points;
        u32         flags;
    };
    // Rows with a count of 0 have no fixed points to walk and are placed at random. The spread
    // rows keep a count and scatter around its points.
    const Case cases[] = {
        {"line", CEmitDef::LINE, {4, 0, 0, 0}, 0, 0},
        {"rectangle", CEmitDef::RECT, {4, 0, 2, 0}, 0, 0},
        {"rectangle edge", CEmitDef::RECT_EDGE, {4, 0, 2, 0}, 0, 0},
        {"triangle", CEmitDef::TRI, {3, 0, 3, 0}, 0, 0},
        {"circle", CEmitDef::CIRCLE, {2, kPi, 1, 0}, 0, 0},
        {"spread circle", CEmitDef::CIRCLE, {2, 2 * kPi, 0, 0}, 8, CEmitDef::FLAG_RANDOM_SPREAD},
        {"spread rectangle", CEmitDef::RECT, {2, 0, 2, 0}, 4, CEmitDef::FLAG_RANDOM_SPREAD},
    };
    // A fixed seed makes a failing draw come back on the next run.
    x_srand(5);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ShapeRig rig(c.shape, c.size, c.points, c.flags);
        for (int i = 0; i < 50; ++i)
        {
            const vector3 p = rig.Next().GetTranslation();
            EXPECT_EQ(p.y, 0.0f);
            switch (c.shape)
            {
            case CEmitDef::LINE:
                EXPECT_TRUE(p.x >= 0 && p.x <= 4 && p.z == 0);
                break;
            case CEmitDef::RECT:
                // The sizes are full widths centred on the origin, so 4 by 2 gives limits of 2 and
                // 1.
                EXPECT_TRUE(std::fabs(p.x) <= 2.0001f && std::fabs(p.z) <= 1.0001f);
                break;
            case CEmitDef::RECT_EDGE:
                EXPECT_TRUE(std::fabs(std::fabs(p.x) - 2) < 1e-4f || std::fabs(std::fabs(p.z) - 1) < 1e-3f);
                break;
            case CEmitDef::TRI:
                // The right angle is at the origin and both legs are 3, so the sloping side is the
                // line x + z = 3.
                EXPECT_TRUE(p.z >= 0 && p.x >= 0 && p.x + p.z <= 3.0001f);
                break;
            case CEmitDef::CIRCLE:
            {
                const float r = std::sqrt(p.x * p.x + p.z * p.z);
                // The radius runs from the inner size z to the outer size x, which is 1 to 2 for
                // the half circle.
                EXPECT_TRUE(r >= c.size.z - 1e-4f && r <= c.size.x + 1e-3f);
                break;
            }
            }
        }
    }
}

// Degenerate sizes and counts place points without undefined conversions.
TEST(EmitShapes, DegenerateSizesStayDefined)
{
    struct Case
    {
        int     shape;
        vector4 size;
        int     points;
        u32     flags;
    };
    // These sizes and counts bring divisions by zero or negative counts into the spacing: empty
    // shapes, a strip 0.1 wide and 8 long, and a ring whose inner radius 2 exceeds its outer
    // radius 1.
    const Case cases[] = {
        {CEmitDef::RECT, {0, 0, 0, 0}, 4, 0},       {CEmitDef::RECT, {0.1f, 0, 8, 0}, 4, CEmitDef::FLAG_RANDOM_SPREAD},
        {CEmitDef::RECT, {2, 0, 2, 0}, -3, 0},      {CEmitDef::CIRCLE, {0, 0, 0, 0}, 5, CEmitDef::FLAG_RANDOM_SPREAD},
        {CEmitDef::CIRCLE, {1, 1, 2, 0}, 4, 0},     {CEmitDef::LINE, {3, 0, 0, 0}, -2, CEmitDef::FLAG_RANDOM_SPREAD},
        {CEmitDef::RECT_EDGE, {2, 0, 2, 0}, -4, 0}, {CEmitDef::TRI_EDGE, {0, 0, 0, 0}, 3, 0},
        {CEmitDef::CIRCLE, {2, 6, 0, 0}, -8, 0},
    };
    for (const Case& c : cases)
    {
        ShapeRig rig(c.shape, c.size, c.points, c.flags);
        // Six frames are more than the largest count of 5, so the restart is exercised as well.
        for (int i = 0; i < 6; ++i)
        {
            const vector3 p = rig.Next().GetTranslation();
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.z)) << c.shape;
        }
    }
}

TEST(EmitShapes, OtherShapesLeaveTheFrameAlone)
{
    // 0 is the id of POINT, 22 is one past PYRAMID_EDGE, and -1 is below the range. The exact
    // comparison shows that the frame is not written to.
    for (int shape : {0, 22, -1})
    {
        ShapeRig rig(shape, {1, 2, 3, 4}, 4);
        matrix4  identity;
        identity.Identity();
        EXPECT_EQ(rig.Next(), identity) << shape;
    }
}
