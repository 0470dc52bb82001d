/*
 * Checks the debug line shapes by the points they send out and, once, by pixels in the frame
 * buffer. In the first fixture a sink takes the place of real drawing and stores each flushed
 * batch in a global list, which the tests read back as one run of line ends. That list and the
 * watched fog pointer outlive a test, so the fixture resets both before each one. The second
 * fixture installs no sink, so its sphere goes through the engine and is looked for on screen.
 */
#include "render/DebugPrimitives.h"

#include "engine/EngineFixture.h"
#include "engine/gfx/PS2_Draw.h"
#include "support/RecordingFogManager.h"
#include "support/ScopedGlobals.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace
{
struct Batch
{
    // Copies, because the sink is only handed pointers, and the tests read the points after the
    // drawing call has returned.
    std::vector<vector3> points;
    std::vector<color>   colours;
    u32                  mode;
    // Fog state at the moment of the draw: -1 when no fog manager is being watched, otherwise its
    // m_Active.
    int                  fogActive;
};
std::vector<Batch> s_Batches;
CFogManager*       s_Fog = nullptr;

// Runs inside the drawing call, so it can catch state that the caller puts back before returning.
// Null colours are stored as an empty list.
void Sink(int count, const vector3* points, const color* colours, u32 mode)
{
    s_Batches.push_back({std::vector<vector3>(points, points + count),
                         colours ? std::vector<color>(colours, colours + count) : std::vector<color>(), mode,
                         s_Fog ? s_Fog->m_Active : -1});
}

// Every recorded line as its two ends.
std::vector<vector3> Points()
{
    std::vector<vector3> all;
    // Batches are joined in drawing order, so a point's index doesn't depend on where a shape was
    // split into batches.
    for (const Batch& b : s_Batches)
        all.insert(all.end(), b.points.begin(), b.points.end());
    return all;
}

class DebugPrimitives : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Batches.clear();
        s_Fog = nullptr;
        Rendering::SetLineSink(Sink);
    }
    // Taking the sink out again lets tests of other fixtures draw for real.
    void TearDown() override { Rendering::SetLineSink(nullptr); }
};

// The base library's sine and cosine are quick approximations; near 0 the
// ellipse's root of 1 - cos^2 magnifies their error.
::testing::AssertionResult Near(const vector3& a, const vector3& b)
{
    // The limit is on the distance between the points, not on each axis. A NaN makes the
    // comparison false and so counts as a mismatch.
    if ((a - b).Length() < 0.05f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << "," << a.y << "," << a.z << ") vs (" << b.x << "," << b.y
                                         << "," << b.z << ")";
}
const color kWhite(255, 255, 255, 255);

matrix4 IdentityMatrix()
{
    matrix4 m;
    m.Identity();
    return m;
}
} // namespace

// Points 0 to 49 go out as one batch. The 51st, with x = 50, is left alone in slot 0, which shows
// that the buffer starts again from the front after a flush. The inner braces end the buffer's
// life before the last check, so that the destructor's batch is counted.
TEST_F(DebugPrimitives, BufferDrawsFiftyAtATimeAndKeepsTheRest)
{
    {
        Rendering::CBufferedLineSegmentVertexes lines;
        for (int i = 0; i < 51; ++i)
            lines.Add(float(i), 0.0f, 0.0f, kWhite);
        ASSERT_EQ(s_Batches.size(), 1u);
        EXPECT_EQ(s_Batches[0].points.size(), 50u);
        EXPECT_EQ(lines.m_Count, 1);
        EXPECT_EQ(lines.m_Positions[0].x, 50.0f);
        lines.Render();
        lines.Render(); // empty: nothing more
        ASSERT_EQ(s_Batches.size(), 2u);
        EXPECT_EQ(s_Batches[1].points.size(), 1u);
        lines.Add(vector3(1, 2, 3), kWhite);
    } // the destructor draws what is left
    EXPECT_EQ(s_Batches.size(), 3u);
}

TEST_F(DebugPrimitives, LinesPickTheirModeAndDrawUnfogged)
{
    const vector3 p[2] = {vector3(0, 0, 0), vector3(1, 0, 0)};
    Rendering::RenderLines(2, p, nullptr, 1);
    Rendering::RenderLines(2, p, nullptr, 0);
    // No points, or a null array, must draw nothing: four calls leave two batches.
    Rendering::RenderLines(0, p, nullptr, 1);
    Rendering::RenderLines(2, nullptr, nullptr, 1);
    ASSERT_EQ(s_Batches.size(), 2u);
    EXPECT_EQ(s_Batches[0].mode, 0x05535535u);
    EXPECT_EQ(s_Batches[1].mode, 0x05555533u);

    CRecordingFogManager       fog;
    // Declared after fog and so destroyed before it.
    ScopedGlobal<CFogManager*> installed(g_pFogManager, &fog);
    // This points at a local of the test, so SetUp has to clear it before another test's sink
    // reads it.
    s_Fog         = &fog;
    fog.m_Enabled = 1;
    fog.Activate();
    Rendering::RenderLines(2, p, nullptr, 1);
    // The batch saw fog off, yet it is on again after the call: RenderLines switches it off around
    // the draw and then restores it.
    EXPECT_EQ(s_Batches.back().fogActive, 0);
    EXPECT_EQ(fog.m_Active, 1);
    EXPECT_EQ(fog.m_Deactivations, 1);
    // Fog that is off stays off and is not touched.
    fog.Deactivate();
    Rendering::RenderLines(2, p, nullptr, 1);
    EXPECT_EQ(fog.m_Active, 0);
    // One activation is the test's own and the other is the restore after the first fogged draw. A
    // third would mean that RenderLines had turned on fog it found off.
    EXPECT_EQ(fog.m_Activations, 2);
}

// The shapes as the points of their lines.
TEST_F(DebugPrimitives, ShapesDrawTheirLines)
{
    // Sine and cosine of 45 degrees, the step of a circle cut into eight.
    const float h = 0.70710678f;
    struct Case
    {
        const char*                             name;
        std::function<void()>                   draw;
        size_t                                  count; // points drawn
        std::vector<std::pair<size_t, vector3>> at;    // points by index
    };
    // Counts are line ends, two per line. A sphere of 8 is three circles of 8 lines, so 3 * 8 * 2
    // = 48, with the circles starting at points 0, 16 and 32. A cylinder of 4 draws a top edge, a
    // side and a bottom edge per segment, so 4 * 3 * 2 = 24; its size is given in full, so (2, 4,
    // 2) reaches 1, 2 and 1 from the centre.
    const Case cases[] = {
        {"sphere of 8",
         [] { Rendering::RenderSphereWireFrame(vector3(0, 0, 0), 1.0f, kWhite, 8.0f); },
         48,
         {{0, vector3(0, 1, 0)},
          {1, vector3(h, h, 0)},
          {15, vector3(0, 1, 0)},
          {16, vector3(0, 0, 1)},
          {17, vector3(0, h, h)},
          {32, vector3(0, 0, 1)},
          {33, vector3(h, 0, h)},
          {47, vector3(0, 0, 1)}}},
        {"sphere off centre",
         [] { Rendering::RenderSphereWireFrame(vector3(1, 2, 3), 2.0f, kWhite, 4.0f); },
         24,
         {{0, vector3(1, 4, 3)}, {1, vector3(3, 2, 3)}, {3, vector3(1, 0, 3)}}},
        {"sphere of no segments",
         [] { Rendering::RenderSphereWireFrame(vector3(0, 0, 0), 1.0f, kWhite, 0.0f); },
         0,
         {}},
        {"ellipsoid",
         [] { Rendering::RenderEllipsoidWireFrame(vector3(0, 0, 0), vector3(1, 2, 3), kWhite, 4.0f); },
         24,
         {{0, vector3(1, 0, 0)},
          {1, vector3(0, 2, 0)},
          {3, vector3(-1, 0, 0)},
          {5, vector3(0, -2, 0)},
          {7, vector3(1, 0, 0)},
          {8, vector3(0, 2, 0)},
          {9, vector3(0, 0, 3)},
          {16, vector3(1, 0, 0)}}},
        {"cylinder",
         [] { Rendering::RenderCylinderWireFrame(vector3(0, 0, 0), vector3(2, 4, 2), kWhite, 4.0f); },
         24,
         {{0, vector3(1, 2, 0)},
          {1, vector3(0, 2, 1)},
          {3, vector3(0, -2, 1)},
          {5, vector3(1, -2, 0)},
          {19, vector3(1, 2, 0)}}},
        {"elliptic cylinder",
         [] { Rendering::RenderCylinderWireFrame(vector3(0, 0, 0), vector3(4, 2, 2), kWhite, 4.0f); },
         24,
         {{0, vector3(2, 1, 0)}, {1, vector3(0, 1, 1)}, {7, vector3(-2, 1, 0)}}},
        {"pyramid",
         []
         {
             // Four base edges fill points 0 to 7, the last closing at the first corner. Four
             // edges from the apex fill 8 to 15.
             Rendering::RenderPyramid(vector3(0, 5, 0), vector3(1, 0, 1), vector3(-1, 0, 1), vector3(-1, 0, -1),
                                      vector3(1, 0, -1), kWhite);
         },
         16,
         {{0, vector3(1, 0, 1)}, {7, vector3(1, 0, 1)}, {8, vector3(0, 5, 0)}, {15, vector3(1, 0, -1)}}},
        {"arc of three chords",
         [] {
             // A quarter turn over a step of 0.5 is about 3.14, giving three chords of 30 degrees.
             // Turning about +Y carries +X towards -Z, hence the negative z. In the next case a
             // step of 0 still gives 12 chords for the half turn, 24 points, and the two radii add
             // 4 more.
             Rendering::RenderArc(vector3(0, 0, 0), 1.0f, vector3(0, 1, 0), vector3(1, 0, 0), X_HALF_PI, 0, kWhite,
                                  0.5f);
         },
         6,
         {{0, vector3(1, 0, 0)}, {1, vector3(0.8660254f, 0, -0.5f)}, {5, vector3(0, 0, -1)}}},
        {"arc with radii",
         []
         { Rendering::RenderArc(vector3(0, 0, 0), 2.0f, vector3(0, 0, 1), vector3(2, 0, 0), X_PI, 1, kWhite, 0.0f); },
         28,
         {{23, vector3(-2, 0, 0)}, {24, vector3(0, 0, 0)}, {25, vector3(2, 0, 0)}, {27, vector3(-2, 0, 0)}}},
        {"arc of no angle",
         []
         { Rendering::RenderArc(vector3(0, 0, 0), 1.0f, vector3(0, 1, 0), vector3(1, 0, 0), 0.0f, 0, kWhite, 0.5f); },
         2,
         {{0, vector3(1, 0, 0)}, {1, vector3(1, 0, 0)}}},
        {"arc of no radius",
         []
         { Rendering::RenderArc(vector3(0, 0, 0), 0.0f, vector3(0, 1, 0), vector3(1, 0, 0), 1.0f, 1, kWhite, 0.5f); },
         0,
         {}},
        {"axes",
         [] { Rendering::RenderMatrix(IdentityMatrix(), 2.0f, color(0, 0, 0, 255)); },
         6,
         {{1, vector3(2, 0, 0)}, {3, vector3(0, 2, 0)}, {5, vector3(0, 0, 2)}}},
    };
    for (const Case& c : cases)
    {
        s_Batches.clear();
        c.draw();
        const std::vector<vector3> p = Points();
        // The count must hold before points are read by index. A failure here ends the whole test,
        // so later shapes aren't tried.
        ASSERT_EQ(p.size(), c.count) << c.name;
        for (const auto& [i, want] : c.at)
            EXPECT_TRUE(Near(p[i], want)) << c.name << " point " << i;
        for (const Batch& b : s_Batches)
            EXPECT_LE(b.points.size(), 50u) << c.name;
    }
}

TEST_F(DebugPrimitives, ArcReturnsItsEndAndAxesTakeTheirColours)
{
    // The fourth argument is a point on the circle, not a direction: (2, 1, 1) lies one unit along
    // X from the centre, and half a turn takes it to (0, 1, 1). With no angle the start itself
    // comes back.
    const vector3 end =
        Rendering::RenderArc(vector3(1, 1, 1), 1.0f, vector3(0, 1, 0), vector3(2, 1, 1), X_PI, 0, kWhite, 0.0f);
    EXPECT_TRUE(Near(end, vector3(0, 1, 1)));
    EXPECT_TRUE(
        Near(Rendering::RenderArc(vector3(0, 0, 0), 1.0f, vector3(0, 1, 0), vector3(1, 0, 0), 0.0f, 0, kWhite, 0.5f),
             vector3(1, 0, 0)));
    // A huge angle with a tiny step is bounded.
    s_Batches.clear();
    // The quotient, 1e60, is beyond the range of a float, so the chord count can't simply be taken
    // from it. The limit of 2000 points allows 1000 chords.
    Rendering::RenderArc(vector3(0, 0, 0), 1.0f, vector3(0, 1, 0), vector3(1, 0, 0), 1e30f, 0, kWhite, 1e-30f);
    EXPECT_LE(Points().size(), 2000u);

    s_Batches.clear();
    Rendering::RenderMatrix(IdentityMatrix(), 1.0f, color(0, 0, 0, 255));
    ASSERT_EQ(s_Batches.size(), 1u);
    // Points 0, 2 and 4 begin the X, Y and Z lines. Opaque black is replaced by red, green and
    // blue, while black with alpha 128 is used as given.
    EXPECT_EQ(s_Batches[0].colours[0].GetU32(), color(255, 0, 0, 255).GetU32());
    EXPECT_EQ(s_Batches[0].colours[2].GetU32(), color(0, 255, 0, 255).GetU32());
    EXPECT_EQ(s_Batches[0].colours[4].GetU32(), color(0, 0, 255, 255).GetU32());
    s_Batches.clear();
    Rendering::RenderMatrix(IdentityMatrix(), 1.0f, color(0, 0, 0, 128));
    EXPECT_EQ(s_Batches[0].colours[4].GetU32(), color(0, 0, 0, 128).GetU32());
}

// Once through the engine: a sphere seen from five units away lands in
// the frame buffer.
class DebugPrimitivesOnScreen : public ActiveEngine
{
};

TEST_F(DebugPrimitivesOnScreen, SphereReachesTheFrameBuffer)
{
    view v;
    v.SetViewport(0, 0, 640, 448);
    // With 90 degrees across, the picture is 10 units wide at the sphere's centre, 5 away, so one
    // unit covers 640 / 10 = 64 pixels and the sphere fits.
    v.SetXFOV(X_HALF_PI);
    v.SetZLimits(0.1f, 100.0f);
    v.SetPosition(view::WORLD, vector3(0, 0, -5));
    v.HorizLookAt(view::WORLD, vector3(0, 0, 0));
    ENG_SetActiveView(v);
    // Read before the page flip, so that the pixel checks look in the buffer this frame was drawn
    // into.
    const int drawn = PS2FRAMEBUFF_GetOddEven();
    ENG_BeginRenderMode();
    DRAW_SetL2W(nullptr, nullptr);
    Rendering::RenderSphereWireFrame(vector3(0, 0, 0), 1.0f, color(255, 0, 0, 255), 32.0f);
    EXPECT_EQ(s_DrawMode, 0x05535535u);
    ENG_EndRenderMode();
    ENG_PageFlip();
    // The x-y circle is a ring about the centre of the picture; its middle
    // stays black.
    vector3 top, centre;
    v.PointToScreen(view::WORLD, vector3(0, 1, 0), top);
    v.PointToScreen(view::WORLD, vector3(0, 0, 0), centre);
    int red = 0;
    // Searches 5 by 5 pixels around the projected top, since a thin line may be rasterised a pixel
    // or two from the computed point.
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            if ((Pixel(drawn, int(top.x) + dx, int(top.y) + dy) & 0xFF) > 64)
                ++red;
    EXPECT_GT(red, 0);
    EXPECT_EQ(Pixel(drawn, int(centre.x), int(centre.y)) & 0xFFFFFF, 0u);
}
