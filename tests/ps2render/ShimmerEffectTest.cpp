// The shimmer: its render target, the back buffer it copies, and the
// wobbling constants it publishes only while its proxy draws.
#include "particles/ShimmerEffect.h"

#include "base/x_bitmap.h"
#include "engine/EngineFixture.h"
#include "engine/gfx/PS2_VRAM.h"
#include "ps2render/particles/ParticleRenderHelper.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{
// Records the constants published while it draws.
class ConstantsProxy : public CRenderProxy
{
public:
    void Render() override
    {
        ++m_Draws;
        m_Published = CPostEffectOrderedRenderClient::HasCurrentConstants();
        m_Count     = CPostEffectOrderedRenderClient::GetNCurrentConstants();
        for (int i = 0; i < 2; ++i)
            CPostEffectOrderedRenderClient::GetCurrentConstants(&m_Constants[i], i);
    }
    int     m_Draws = 0, m_Published = 0, m_Count = 0;
    vector4 m_Constants[2];
};

// Draws one distortion particle through the particle program, as the
// particles' distortion pass does: a 10 x 9 grid of equal pairs and a quad
// over the frame's pixels 200-440 across and 150-300 down.
class DistortionProxy : public CRenderProxy
{
public:
    explicit DistortionProxy(float du) : m_Du(du) {}
    void Render() override
    {
        CParticleRenderHelper& helper = g_ParticleRenderHelper;
        std::vector<float>     pairs(2 * 10 * 9);
        for (size_t i = 0; i < pairs.size(); i += 2)
            pairs[i] = m_Du;
        helper.SetupVU1DisplacementInfo(10, 9, pairs.data());
        helper.ActivateParticleMicroCode();
        helper.SendTransInfo();
        helper.OpenParticleBuffer();
        helper.RenderMethod(CParticleRenderHelper::RENDER_METHOD_DISPLACEMENT);
        helper.SendVU1DisplacementInfo();
        helper.AddDisplacementParticle(World(200, 300), World(440, 300), World(440, 150), vector2(0.05f, 0.0f),
                                       vector2(0.0f, 0.05f));
        helper.CloseParticleBuffer();
        helper.DeactivateParticleMicroCode();
    }
    // The world point the view puts at frame pixel (x, y), in front of the eye.
    static vector3 World(float x, float y)
    {
        matrix4 w2s;
        ENG_GetW2S(w2s);
        w2s.Invert();
        const float s[4] = {x + 1728.0f, y + 1824.0f, 1000.0f, 1.0f};
        float       h[4];
        for (int c = 0; c < 4; ++c)
            h[c] = s[0] * w2s.m[0][c] + s[1] * w2s.m[1][c] + s[2] * w2s.m[2][c] + s[3] * w2s.m[3][c];
        return vector3(h[0] / h[3], h[1] / h[3], h[2] / h[3]);
    }
    float m_Du;
};

using ShimmerPixels = ActiveEngine;
} // namespace

TEST_F(ShimmerPixels, ATargetOfItsOwnOrTheOneGiven)
{
    std::unique_ptr<CShimmerEffect> own(CShimmerEffect::Alloc(nullptr));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->m_OwnsBitmap, 1);
    ASSERT_NE(own->RenderTarget(), nullptr);
    EXPECT_EQ(own->RenderTarget()->m_Width, 256);
    EXPECT_EQ(own->RenderTarget()->m_Height, 256);

    x_bitmap given;
    given.SetupRenderTargetBitmap(x_bitmap::FMT_32_ABGR_8888, 128, 128);
    std::unique_ptr<CShimmerEffect> shared(CShimmerEffect::Alloc(&given));
    EXPECT_EQ(shared->m_OwnsBitmap, 0);
    EXPECT_EQ(shared->RenderTarget(), &given);
    shared.reset();
    EXPECT_EQ(given.m_Width, 128) << "left alone";
}

TEST_F(ShimmerPixels, WithoutParticlesTheFrameIsUnchangedAndWithThemTheConstantsWobble)
{
    std::unique_ptr<CShimmerEffect> shimmer(CShimmerEffect::Alloc(nullptr));
    const int                       back = PS2FRAMEBUFF_GetOddEven();
    auto                            draw = [&]() -> std::vector<unsigned>
    {
        ENG_BeginRenderMode();
        u8* start = DList.m_Cursor;
        for (int y = 0; y < 448; y += 3)
            for (int x = 0; x < 640; x += 5)
                HOST_GsWritePixel(back ? 4480 : 0, 10, GS_PSMCT32, unsigned(x), unsigned(y),
                                  0x80000000u | unsigned(x * 255 / 639) | unsigned(y * 255 / 447) << 8);
        shimmer->RenderStage6(nullptr, ENG_GetActiveView());
        SendFrom(start);
        std::vector<unsigned> px;
        for (int y = 0; y < 448; y += 3)
            for (int x = 0; x < 640; x += 5)
                px.push_back(Pixel(back, x, y) & 0xFFFFFF);
        PS2_VRAM_SetRawModeOff();
        ENG_EndRenderMode();
        return px;
    };
    const std::vector<unsigned> after = draw();
    size_t                      i     = 0;
    for (int y = 0; y < 448; y += 3)
        for (int x = 0; x < 640; x += 5, ++i)
            ASSERT_EQ(after[i], unsigned(x * 255 / 639) | unsigned(y * 255 / 447) << 8) << x << ", " << y;
    EXPECT_EQ(CPostEffectOrderedRenderClient::HasCurrentConstants(), 0);

    CTestGame  game;
    ScopedGame scoped(game);
    game.m_FrameTime = 0.05f;
    ConstantsProxy proxy;
    shimmer->SetRenderProxy(&proxy);
    for (const float phase : {0.05f, 0.1f})
    {
        draw();
        EXPECT_EQ(proxy.m_Published, 1);
        EXPECT_EQ(proxy.m_Count, 2);
        EXPECT_FLOAT_EQ(proxy.m_Constants[0].x, 0.005f * std::sin(20.0f * phase));
        EXPECT_FLOAT_EQ(proxy.m_Constants[0].y, 0.005f * std::cos(20.0f * phase));
        EXPECT_EQ(proxy.m_Constants[0].z, 0.4f);
        EXPECT_EQ(proxy.m_Constants[0].w, 1.0f);
        EXPECT_EQ(proxy.m_Constants[1], vector4(0.0f, 0.0f, 0.0f, 0.5f));
        EXPECT_EQ(CPostEffectOrderedRenderClient::HasCurrentConstants(), 0) << "cleared after the draw";
        EXPECT_EQ(CPostEffectOrderedRenderClient::GetNCurrentConstants(), 2);
    }
    EXPECT_EQ(proxy.m_Draws, 2);
}

// The background is a ramp, red across and green down. The distortion
// particle redraws the frame under its quad from the shimmer's copy: with a
// grid of zero pairs the ramp comes back as it was (within the copy's
// resampling), with pairs of 0.5 along an axis of 0.05 the lookups move 2.5%
// of the screen, 16 pixels, to the right, so the red there is that of 16
// pixels further on. Outside the quad the frame is untouched.
TEST_F(ShimmerPixels, ADistortionParticleRedrawsTheFrameUnderItDisplaced)
{
    CTestGame  game;
    ScopedGame scoped(game);
    g_ParticleRenderHelper.RegisterParticleMicroCode();
    std::unique_ptr<CShimmerEffect> shimmer(CShimmerEffect::Alloc(nullptr));
    auto ramp = [](int x, int y) { return unsigned(x * 255 / 639) | unsigned(y * 255 / 447) << 8; };
    auto draw = [&](CRenderProxy* proxy)
    {
        shimmer->SetRenderProxy(proxy);
        const int back = PS2FRAMEBUFF_GetOddEven();
        ENG_BeginRenderMode();
        u8* start = DList.m_Cursor;
        for (int y = 0; y < 448; ++y)
            for (int x = 0; x < 640; ++x)
                HOST_GsWritePixel(back ? 4480 : 0, 10, GS_PSMCT32, unsigned(x), unsigned(y), 0x80000000u | ramp(x, y));
        shimmer->RenderStage6(nullptr, ENG_GetActiveView());
        SendFrom(start);
        std::vector<unsigned> px;
        for (int y = 0; y < 448; ++y)
            for (int x = 0; x < 640; ++x)
                px.push_back(Pixel(back, x, y) & 0xFFFFFF);
        PS2_VRAM_SetRawModeOff();
        ENG_EndRenderMode();
        return px;
    };
    DistortionProxy             still(0.0f), moved(0.5f);
    const std::vector<unsigned> without = draw(nullptr), copied = draw(&still), displaced = draw(&moved);
    auto at = [](const std::vector<unsigned>& px, int x, int y) { return px[size_t(y * 640 + x)]; };

    // Inside, by the ramp's values (the copy's seams every 64 pixels across
    // blur a few columns, hence a share, not every pixel).
    int inside = 0, copiedRight = 0, movedRight = 0, greenKept = 0;
    for (int y = 0; y < 448; ++y)
        for (int x = 0; x < 640; ++x)
        {
            ASSERT_EQ(at(without, x, y), ramp(x, y)) << x << ", " << y;
            if (x >= 202 && x < 438 && y >= 152 && y < 298)
            {
                const int still = int(at(copied, x, y) & 0xFF), red = int(at(displaced, x, y) & 0xFF);
                const int green = int(at(displaced, x, y) >> 8 & 0xFF);
                ++inside;
                copiedRight += std::abs(still - x * 255 / 639) <= 2;
                movedRight += std::abs(red - (x + 16) * 255 / 639) <= 2;
                greenKept += std::abs(green - y * 255 / 447) <= 2;
            }
            else if (x < 198 || x >= 442 || y < 148 || y >= 302)
            {
                ASSERT_EQ(at(copied, x, y), ramp(x, y)) << x << ", " << y;
                ASSERT_EQ(at(displaced, x, y), ramp(x, y)) << x << ", " << y;
            }
        }
    EXPECT_GT(copiedRight, inside * 9 / 10);
    EXPECT_GT(movedRight, inside * 9 / 10);
    EXPECT_GT(greenKept, inside * 9 / 10);
}
