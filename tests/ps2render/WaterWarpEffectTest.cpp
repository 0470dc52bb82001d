// The water warp: its swinging points, and the view redrawn through the grid.
#include "ps2render/effects/WaterWarpEffect.h"

#include "base/x_bitmap.h"
#include "engine/EngineFixture.h"
#include "engine/gfx/PS2_VRAM.h"
#include "render/OrderedRender.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

namespace
{
constexpr float kTwoPi = 6.28318530718f;

std::unique_ptr<CWaterWarpEffect> MakeWarp()
{
    std::unique_ptr<CWaterWarpEffect> e(CWaterWarpEffect::Alloc());
    EXPECT_NE(e, nullptr);
    return e;
}

// Every point holding a fixed offset along ANGLE.
void Hold(CWaterWarpEffect& e, float offset, float angle)
{
    for (int i = 0; i < e.m_PointCount; ++i)
        e.m_pPoints[i] = CWaterWarpEffect::WarpPoint{angle, offset, 0.0f, 1.0f, 0.0f, 0.5f, 1.0f};
}
} // namespace

TEST(WaterWarp, PointsStartWithinTheirRangesAndSwing)
{
    auto e = MakeWarp();
    ASSERT_EQ(e->m_PointCount, 16);
    EXPECT_EQ(e->m_Amplitude, 0.03f);
    for (int i = 0; i < 16; ++i)
    {
        const CWaterWarpEffect::WarpPoint& p = e->m_pPoints[i];
        EXPECT_GE(p.m_AngleRange, 0.0f);
        EXPECT_LE(p.m_AngleRange, kTwoPi / 2);
        EXPECT_GE(p.m_OffsetLimit, 0.015f);
        EXPECT_LE(p.m_OffsetLimit, 0.03f);
        EXPECT_LE(std::fabs(p.m_Angle), p.m_AngleRange);
        EXPECT_LE(std::fabs(p.m_Offset), p.m_OffsetLimit);
        EXPECT_LE(std::fabs(p.m_AngularSpeed), 0.5f * p.m_AngleRange);
        EXPECT_LE(std::fabs(p.m_Velocity), 0.5f * p.m_OffsetLimit);
        EXPECT_EQ(p.m_Ramp, 0.0f);
    }

    CTestGame  game;
    ScopedGame scoped(game);
    game.m_FrameTime = 0.1f;
    // Angles wrap by a turn either way.
    for (const float angle : {6.3f, -6.3f, 1.0f})
    {
        e->m_pPoints[0] = {angle, 0.0f, 0.0f, 1.0f, 0.0f, 0.02f, 1.0f};
        e->Simulation();
        const float expected = angle > kTwoPi ? angle - kTwoPi : angle < -kTwoPi ? angle + kTwoPi : angle;
        EXPECT_NEAR(e->m_pPoints[0].m_Angle, expected, 1e-5f) << angle;
    }

    // A point reaching its limit turns, stands still a frame, then
    // accelerates over a second to full speed.
    CWaterWarpEffect::WarpPoint& p = e->m_pPoints[0];
    p                              = {0.0f, 0.019f, 0.0f, 1.0f, 0.02f, 0.02f, 1.0f};
    e->Simulation();
    EXPECT_EQ(p.m_Offset, 0.02f);
    EXPECT_EQ(p.m_Velocity, -0.02f);
    EXPECT_EQ(p.m_Ramp, 0.0f);
    e->Simulation();
    EXPECT_EQ(p.m_Offset, 0.02f) << "no move at ramp 0";
    EXPECT_FLOAT_EQ(p.m_Ramp, 0.1f);
    for (int i = 0; i < 12; ++i)
        e->Simulation();
    EXPECT_EQ(p.m_Ramp, 1.0f);
    const float before = p.m_Offset;
    e->Simulation();
    EXPECT_NEAR(p.m_Offset, before - 0.002f, 1e-6f);
}

class WaterWarpPixels : public ActiveEngine
{
protected:
    void SetUp() override
    {
        ActiveEngine::SetUp();
        m_Target.SetupRenderTargetBitmap(x_bitmap::FMT_32_ABGR_8888, 256, 256);
        m_Scoped.emplace(COrderedRender::m_offscreenRenderTarget, &m_Target);
    }
    void TearDown() override
    {
        PS2_VRAM_SetRawModeOff();
        m_Scoped.reset();
        ActiveEngine::TearDown();
    }
    // The view drawn through the warp over a back buffer whose red rises
    // from left to right; the red of row Y after it.
    std::vector<int> Draw(CWaterWarpEffect& e, int y)
    {
        ENG_BeginRenderMode();
        u8*       start = DList.m_Cursor;
        const int back  = PS2FRAMEBUFF_GetOddEven();
        for (int py = 0; py < 448; ++py)
            for (int x = 0; x < 640; ++x)
                HOST_GsWritePixel(back ? 4480 : 0, 10, GS_PSMCT32, unsigned(x), unsigned(py),
                                  0x80008000u | unsigned(x * 255 / 639));
        e.PostRender(nullptr, ENG_GetActiveView());
        SendFrom(start);
        std::vector<int> red;
        for (int x = 0; x < 640; ++x)
            red.push_back(int(Pixel(back, x, y) & 0xFF));
        PS2_VRAM_SetRawModeOff();
        ENG_EndRenderMode();
        return red;
    }

    x_bitmap                               m_Target;
    std::optional<ScopedGlobal<x_bitmap*>> m_Scoped;
};

TEST_F(WaterWarpPixels, TheGridShiftsThePictureByItsPointsOffsets)
{
    auto e = MakeWarp();
    Hold(*e, 0.0f, 0.0f);
    const std::vector<int> still = Draw(*e, 200);
    // Still, the picture is redrawn tinted: red rises across the screen.
    EXPECT_GT(still[600], still[40] + 40);
    // Swung a tenth of the picture (64 pixels) to the right along angle 0,
    // each pixel shows what lay 64 pixels further right.
    Hold(*e, 0.1f, 0.0f);
    const std::vector<int> swung = Draw(*e, 200);
    for (const int x : {40, 200, 320, 500})
        EXPECT_NEAR(swung[size_t(x)], still[size_t(x + 64)], 2) << x;
    // Along a quarter turn the offset moves v only.
    Hold(*e, 0.1f, kTwoPi / 4);
    const std::vector<int> down = Draw(*e, 200);
    for (const int x : {40, 200, 320, 500})
        EXPECT_NEAR(down[size_t(x)], still[size_t(x)], 2) << x;
}
