// The shimmer: its render target, the back buffer it copies, and the
// wobbling constants it publishes only while its proxy draws.
#include "particles/ShimmerEffect.h"

#include "base/x_bitmap.h"
#include "engine/EngineFixture.h"
#include "engine/gfx/PS2_VRAM.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"

#include <cmath>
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
