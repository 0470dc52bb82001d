// Swoosh ribbons over fixed steps: sampling and filling, splines, ageing and
// fading, frames and shapes, texture picks, the point budget and the end of
// a trail.
#include "particles/Swoosh.h"
#include "support/PrintCapture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace
{
// One definition, one system and one moving source.
class SwooshRibbon : public ::testing::Test
{
protected:
    SwooshRibbon() : m_System(1000, &m_Manager, nullptr, 60.0f)
    {
        m_Def = m_Manager.AddSwooshDefinition();
        std::strcpy(m_Def->m_Name, "trail");
        m_Def->m_TexType = 2;
    }
    CSwoosh* Make(float time = 0.0f)
    {
        return m_System.NewSwoosh("trail", &m_Position, &m_Rotation, &m_Scale, time, nullptr);
    }
    // Advances the system every 1/60 s from `from` to `to`, the source moving
    // along x at one unit a second.
    void Run(float from, float to)
    {
        for (float t = from; t <= to + 1e-4f; t += 1.0f / 60.0f)
        {
            m_Position = vector3(t, 0.0f, 0.0f);
            m_System.Advance(t);
        }
    }

    CSwooshManager     m_Manager;
    CSwooshDefinition* m_Def;
    CSwooshSystem      m_System;
    vector3            m_Position{0.0f, 0.0f, 0.0f};
    float              m_Rotation = 0.0f;
    vector3            m_Scale{1.0f, 1.0f, 1.0f};
};
} // namespace

TEST_F(SwooshRibbon, SamplesAtItsRateAndFillsAJumpUpToTheSample)
{
    CSwoosh* s = Make();
    // At 20 a second and updates 1/60 s apart, every second update adds one.
    int counts[7];
    for (int frame = 0; frame < 7; frame++)
    {
        m_System.Advance((float)frame / 60.0f);
        counts[frame] = s->PointCount();
    }
    const int expected[7] = {1, 1, 2, 2, 3, 3, 4};
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(counts[i], expected[i]) << i;

    // A jump of 0.25 s adds five points, evenly, the last at the sample.
    const float last = 6.0f / 60.0f;
    m_Position       = vector3(2.5f, 0.0f, 0.0f);
    m_System.Advance(last + 0.25f);
    ASSERT_EQ(s->PointCount(), 9);
    auto it = std::prev(s->m_Points.end(), 5);
    for (int k = 1; k <= 5; k++, ++it)
        EXPECT_NEAR(it->m_Position.x, 2.5f * (float)k / 5.0f, 1e-5f) << k;
    EXPECT_EQ(s->m_Points.back().m_Position, m_Position);
    EXPECT_FLOAT_EQ(s->m_LastPointTime, last + 0.25f);
}

TEST_F(SwooshRibbon, SplinesRunOneSampleBehindOnACatmullRomCurve)
{
    m_Def->m_UseSplines      = 1;
    CSwoosh*      s          = Make();
    const vector3 samples[4] = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 1, 0}};
    for (int i = 0; i < 4; i++)
    {
        m_Position = samples[i];
        m_System.Advance(0.2f * (float)i); // four points a sample at 20 a second
    }
    // The newest point is the sample before the newest.
    EXPECT_EQ(s->m_Points.back().m_Position, samples[2]);
    // Between samples 1 and 2: the Hermite curve with Catmull-Rom tangents.
    const vector3 p = samples[1], a = samples[2];
    const vector3 m0 = (a - samples[0]) * 0.5f, m1 = (samples[3] - p) * 0.5f;
    auto          it = std::prev(s->m_Points.end(), 4);
    for (int k = 1; k <= 3; k++, ++it)
    {
        const float   t = (float)k / 4.0f, t2 = t * t, t3 = t2 * t;
        const vector3 on = p * (2 * t3 - 3 * t2 + 1) + a * (-2 * t3 + 3 * t2) + m0 * (t3 - 2 * t2 + t) + m1 * (t3 - t2);
        EXPECT_NEAR(it->m_Position.x, on.x, 1e-5f) << k;
        EXPECT_NEAR(it->m_Position.y, on.y, 1e-5f) << k;
    }
}

TEST_F(SwooshRibbon, SegmentsAgeFadeAndGo)
{
    m_Def->m_TimeEndSeg  = 1.0f;
    m_Def->m_TimeFadeSeg = 0.7f;
    m_Def->m_SizeStart   = 1.0f;
    m_Def->m_SizeEnd     = 3.0f;
    CSwoosh* s           = Make();
    s->m_ManualPoints    = 1;
    s->DropInNewPoint(1.0f, vector3(0, 0, 0), 0.0f, vector3(1, 1, 1));
    s->DropInNewPoint(2.0f, vector3(1, 0, 0), 0.0f, vector3(1, 1, 1)); // completes the first at 2.0
    s->DropInNewPoint(2.5f, vector3(2, 0, 0), 0.0f, vector3(1, 1, 1));
    s->DropInNewPoint(9.0f, vector3(3, 0, 0), 0.0f, vector3(1, 1, 1));
    const CPosType& first = s->m_Points.front();
    const struct
    {
        float time, alpha, size;
    } cases[] = {{2.2f, 1.0f, 1.4f}, {2.65f, 0.5f, 2.3f}, {2.95f, 0.0714f, 2.9f}};
    for (const auto& c : cases)
    {
        m_System.Advance(c.time);
        EXPECT_NEAR(first.m_Alpha, c.alpha, 1e-3f) << c.time;
        EXPECT_NEAR(first.m_Size, c.size, 1e-4f) << c.time;
        EXPECT_NEAR(first.m_LifeFraction, c.time - 2.0f, 1e-5f) << c.time;
    }
    EXPECT_FLOAT_EQ(s->m_Length, 3.0f);
    m_System.Advance(3.01f);
    ASSERT_EQ(s->PointCount(), 3);
    EXPECT_FLOAT_EQ(s->m_Length, 2.0f);
    EXPECT_FLOAT_EQ(s->m_RemovedLength, 2.0f);
    // Fewer than two points left: dead, and gone at the next advance.
    int notified     = 0;
    s->m_pDeadNotify = &notified;
    m_System.Advance(9.0f);
    EXPECT_FALSE(s->m_Dead);
    m_System.Advance(10.5f);
    EXPECT_TRUE(s->m_Dead);
    m_System.Advance(10.6f);
    EXPECT_TRUE(m_System.m_Swooshes.empty());
    EXPECT_EQ(notified, 1);
}

TEST_F(SwooshRibbon, FramesStayUntwistedAndShapesTurnOnlyForwards)
{
    m_Def->m_Shape       = 1;
    m_Def->m_VertexCount = 2;
    m_Def->m_AlignScreen = 0;
    m_Def->m_UseRotate   = 1;
    CSwoosh* s           = Make();
    s->m_ManualPoints    = 1;
    // A trail along z that bends toward x: the frame keeps its side.
    const vector3 path[] = {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0.5f, 0, 3}, {1.5f, 0, 3.5f}};
    for (int i = 0; i < 5; i++)
        s->DropInNewPoint((float)i, path[i], 0.0f, vector3(1, 1, 1));
    for (auto it = s->m_Points.begin(); std::next(it) != s->m_Points.end(); ++it)
    {
        // The blade lies across its averaged direction, flat in the plane of
        // the bend and on the same side all along.
        const vector3 arm = it->m_Verts[0] - it->m_Verts[1];
        EXPECT_NEAR(arm.Dot(it->m_Direction + std::next(it)->m_Direction), 0.0f, 1e-5f);
        EXPECT_NEAR(arm.y, 0.0f, 1e-6f);
        EXPECT_GT(arm.Dot(s->m_Points.front().m_Verts[0] - s->m_Points.front().m_Verts[1]), 0.0f);
    }
    // The angle turns the shape; a negative one leaves it as it was.
    CPosType probe;
    for (const float angle : {-0.5f, 0.0f, 0.5f})
    {
        probe.m_Angle = angle;
        s->RotateShape(probe);
        const float   turned = angle > 0.0f ? angle : 0.0f;
        const vector3 expect = s->m_Normal * std::cos(turned) + s->m_Binormal * std::sin(turned);
        EXPECT_NEAR((probe.m_Verts[0] - expect).Length(), 0.0f, 1e-5f) << angle;
    }
}

TEST_F(SwooshRibbon, TexturesFollowThePlayType)
{
    m_Def->m_TexType      = 0;
    m_Def->m_TextureCount = 4;
    m_Def->m_TexFps       = 1.0f;
    const struct
    {
        int play;
        int frames[8];
    } cases[] = {
        {0, {0, 1, 2, 3, 0, 1, 2, 3}},
        {2, {0, 1, 2, 3, 3, 3, 3, 3}},
        {4, {0, 1, 2, 3, 2, 1, 0, 1}},
    };
    for (const auto& c : cases)
    {
        m_Def->m_PlayType = c.play;
        CSwoosh* s        = Make();
        for (int second = 0; second < 8; second++)
        {
            m_System.Advance((float)second);
            EXPECT_EQ(s->m_Texture, c.frames[second]) << c.play << " " << second;
        }
        m_System.KillAll();
    }
    // A changed texture asks the renderer for its material again.
    m_Def->m_PlayType = 0;
    CSwoosh* s        = Make();
    m_System.Advance(0.0f);
    s->m_MaterialId = 7;
    m_System.Advance(0.5f);
    EXPECT_EQ(s->m_MaterialId, 7);
    m_System.Advance(1.0f);
    EXPECT_EQ(s->m_MaterialId, -1);
}

TEST_F(SwooshRibbon, AnInvalidTextureCountOrAnEmptyBudgetKillsTheSwoosh)
{
    m_Def->m_TexType = 0;
    for (const int count : {0, 65})
    {
        m_Def->m_TextureCount = count;
        PrintCapture printed;
        CSwoosh*     s = Make();
        m_System.Advance(0.0f);
        EXPECT_TRUE(s->m_Dead) << count;
        EXPECT_EQ(printed.Count("Swoosh [trail] has invalid texture count"), 1) << count;
        m_System.KillAll();
    }

    m_Def->m_TexType     = 2;
    m_System.m_MaxPoints = 3;
    CSwoosh*     s       = Make();
    PrintCapture printed;
    Run(0.0f, 0.3f);
    // Killed, then taken out (and freed) by the next advance.
    EXPECT_EQ(std::count(m_System.m_Swooshes.begin(), m_System.m_Swooshes.end(), s), 0);
    EXPECT_EQ(printed.Count("CSwoosh::DropInNewPoint - Out of points, killing swoosh'"), 1);
    EXPECT_EQ(m_System.m_PeakPoints, 3);
}

TEST_F(SwooshRibbon, WhenItsSourceDiesTheTrailStopsAndAgesOut)
{
    m_Def->m_TimeEndSeg = 0.5f;
    CSwoosh* s          = Make();
    Run(0.0f, 0.5f);
    const int grown = s->PointCount();
    EXPECT_GE(grown, 10);
    EXPECT_TRUE(s->m_Started);
    SwooshWeDied(&m_System, s);
    EXPECT_EQ(s->m_pPosition, nullptr);
    Run(0.5f + 1.0f / 60.0f, 0.7f);
    EXPECT_LT(s->PointCount(), grown);
    Run(0.7f + 1.0f / 60.0f, 1.2f);
    EXPECT_TRUE(m_System.m_Swooshes.empty());

    // Without a definition: sampled at 20 a second, never drawn, and gone
    // with its source.
    CSwoosh* bare = m_System.NewSwoosh("nothing", &m_Position, &m_Rotation, &m_Scale, 0.0f, nullptr);
    EXPECT_EQ(bare->m_pDef, nullptr);
    EXPECT_FLOAT_EQ(bare->m_SampleFps, CSwooshDefinition::DEFAULT_SAMPLE_FPS);
    Run(0.0f, 1.0f);
    EXPECT_LE(bare->PointCount(), 1);
    EXPECT_FALSE(bare->m_Dead);
    SwooshWeDied(&m_System, bare);
    m_System.Advance(1.1f);
    m_System.Advance(1.2f);
    EXPECT_TRUE(m_System.m_Swooshes.empty());
}

TEST_F(SwooshRibbon, TheWholeSwooshFadesAndEndsWithItsLife)
{
    m_Def->m_FadeAll       = 1;
    m_Def->m_TimeEndAll    = 2.0f;
    m_Def->m_TimeFadeAll   = 0.5f;
    m_Def->m_StartAlphaAll = 204.0f;
    CSwoosh* s             = Make(1.0f);
    EXPECT_FLOAT_EQ(s->m_Alpha, 0.8f);
    const struct
    {
        float time, alpha;
        bool  dead;
    } cases[] = {{2.0f, 0.8f, false}, {2.75f, 0.4f, false}, {3.01f, 0.0f, true}};
    for (const auto& c : cases)
    {
        m_System.Advance(c.time);
        EXPECT_NEAR(s->m_Alpha, c.alpha, 1e-3f) << c.time;
        EXPECT_EQ(s->m_Dead != 0, c.dead) << c.time;
    }
}
