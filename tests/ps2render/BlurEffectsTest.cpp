// The full-screen blurs and the gaussian filter drawn through the GS model:
// pictures are written into the frame buffers, the effect draws, and the
// pixels it leaves are read back.
#include "../engine/EngineFixture.h"
#include "base/x_bitmap.h"
#include "engine/gfx/E_States.h"
#include "engine/gfx/PS2_Draw.h"
#include "engine/gfx/PS2_VRAM.h"
#include "engine/gfx/RenderState.h"
#include "ps2render/effects/GaussianFilterEffect.h"
#include "ps2render/effects/MotionBlurEffect.h"
#include "ps2render/effects/PrismEdgedBlurEffect.h"
#include "ps2render/effects/RadialBlurEffect.h"
#include "render/MaterialManager.h"
#include "render/OrderedRender.h"
#include "render/RenderManager.h"
#include "support/RecordingFogManager.h"
#include "support/ScopedGlobals.h"
#include "support/TestMaterialManager.h"

#include <functional>
#include <memory>

namespace
{
// Records the materials the passes activate.
class CActivationRecorder : public CRenderManager
{
public:
    void ActivateMaterial(int material, float time, const CAnimTimer* timer) override
    {
        m_Activations.push_back(material);
        m_Time  = time;
        m_Timer = timer;
    }
    std::vector<int>  m_Activations;
    float             m_Time  = -1.0f;
    const CAnimTimer* m_Timer = nullptr;
};

class CDefaultMaterialOnly : public TestMaterialManager
{
public:
    CDefaultMaterialOnly() { m_DefaultMaterial = 7; }
};

class BlurFrame : public ActiveEngine
{
protected:
    void SetUp() override
    {
        ActiveEngine::SetUp();
        COrderedRender::Install();
        ENG_BeginRenderMode();
        m_Start = DList.m_Cursor;
        m_View.SetViewport(0, 0, 640, 448);
    }
    void TearDown() override
    {
        PS2_VRAM_SetRawModeOff();
        ENG_EndRenderMode();
        ActiveEngine::TearDown();
    }
    static int  Back() { return PS2FRAMEBUFF_GetOddEven() ? 1 : 0; }
    static void Paint(int buffer, const std::function<unsigned(int, int)>& colour)
    {
        for (int y = 0; y < 448; ++y)
            for (int x = 0; x < 640; ++x)
                HOST_GsWritePixel(buffer ? VRAM_FRAME_BUFFER_1 : 0, 10, GS_PSMCT32, x, y, colour(x, y));
    }
    static unsigned Rgb(int r, int g, int b) { return unsigned(r) | unsigned(g) << 8 | unsigned(b) << 16; }
    static int      Red(unsigned p) { return int(p & 0xFF); }
    static int      Green(unsigned p) { return int(p >> 8 & 0xFF); }
    static int      Blue(unsigned p) { return int(p >> 16 & 0xFF); }
    // Sends what the effect wrote; the pixel of the picture being drawn.
    void     Send() { SendFrom(m_Start); }
    unsigned Shown(int x, int y) const { return Pixel(Back(), x, y); }

    // The offscreen target filled texel by texel and made the texture, as
    // the screen copy leaves it, for drawing a pass's geometry directly.
    static void Texture(const std::function<unsigned(int, int)>& colour)
    {
        x_bitmap* target = COrderedRender::GetOffscreenRenderTarget();
        PS2_VRAM_SetRawModeOn(0);
        const s32 address = s_PS2_VRAM_FindOrRegisterRawTexture(target);
        ASSERT_NE(address, VRAM_RAW_NO_ROOM);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                HOST_GsWritePixel(unsigned(address), 4, GS_PSMCT32, x, y, colour(x, y));
        PS2_VRAM_SetRawTexture(target, 0);
    }

    u8*  m_Start = nullptr;
    view m_View;
    // The engine's start picks a frame-buffer parity; later tests of the
    // program find the one they had.
    ScopedGlobal<u32> m_KeptParity{g_OddEven, g_OddEven};
};
} // namespace

// What each pass sets up before it draws: the default material, fog off for
// the prism-edged blur and the filter, the mode word, the blend, and the
// whole screen made the active view by the prism-edged and radial blurs.
TEST_F(BlurFrame, EachPassSetsUpItsDrawing)
{
    struct Case
    {
        const char*                                      name;
        std::function<CPostEffectOrderedRenderClient*()> make;
        int                                              fogOff;
        u32                                              mode; // left set after the pass
        bool                                             fullScreenView;
        s32 blendA, blendC, blendFix; // as the GS's ALPHA fields; -1: not looked at
    };
    enum
    {
        GS_SOURCE = 0, // A: source colour; C: source alpha
        GS_DEST   = 1,
        GS_FIX    = 2,
    };
    const Case cases[] = {
        {"motion", [] { return CMotionBlurEffect::Alloc(); }, 0, 0x05555333, false, GS_DEST, GS_FIX, 31},
        {"prism", [] { return CPrismEdgedBlurEffect::Alloc(); }, 1, 0x05555333, true, -1, -1, -1},
        {"radial", [] { return CRadialBlurEffect::Alloc(); }, 0, 0x05555335, true, GS_SOURCE, GS_SOURCE, 0},
        // The filter puts the mode word back.
        {"gaussian", [] { return CGaussianFilterEffect::Alloc(0.5f); }, 1, 0x12345, false, -1, -1, -1},
    };
    CActivationRecorder        renderer;
    CDefaultMaterialOnly       materials;
    CRecordingFogManager       fog;
    ScopedRenderManager        installedRenderer(&renderer);
    ScopedMaterialManager      installedMaterials(&materials);
    ScopedGlobal<CFogManager*> installedFog(g_pFogManager, &fog);
    for (const Case& c : cases)
    {
        std::unique_ptr<CPostEffectOrderedRenderClient> effect(c.make());
        ASSERT_TRUE(effect) << c.name;
        view small;
        small.SetViewport(100, 50, 300, 250);
        ENG_SetActiveView(small);
        DRAW_SetMode(0x12345);
        renderer.m_Activations.clear();
        fog.m_Deactivations = 0;
        effect->PostRender(nullptr, &small);
        EXPECT_EQ(renderer.m_Activations, std::vector<int>{7}) << c.name;
        EXPECT_EQ(renderer.m_Time, 0.0f);
        EXPECT_EQ(renderer.m_Timer, nullptr);
        EXPECT_EQ(fog.m_Deactivations, c.fogOff) << c.name;
        EXPECT_EQ(s_DrawMode, c.mode) << c.name;
        int l, t, r, b;
        ENG_GetActiveView()->GetViewport(l, t, r, b);
        EXPECT_EQ(l == 0 && t == 0 && r == 640 && b == 448, c.fullScreenView) << c.name;
        if (c.blendA >= 0)
        {
            EXPECT_EQ(RenderState::GetInteger(RenderState::BlendA), c.blendA) << c.name;
            EXPECT_EQ(RenderState::GetInteger(RenderState::BlendC), c.blendC) << c.name;
            EXPECT_EQ(RenderState::GetInteger(RenderState::BlendFix), c.blendFix) << c.name;
        }
        EXPECT_EQ(g_PS2_ENG_SetAlphaBlendEnable, 0) << c.name; // as it was
        EXPECT_FALSE(PS2_VRAM_IsRawModeOn()) << c.name;
    }
}

// The motion blur lays the picture on screen, copied at half strength, over
// the new one, of which 31/128 stays.
TEST_F(BlurFrame, MotionBlurMixesThePreviousFrameIntoTheNewOne)
{
    Paint(Back(), [](int, int) { return Rgb(40, 80, 120); });
    Paint(1 - Back(), [](int, int) { return Rgb(200, 100, 0); });
    std::unique_ptr<CMotionBlurEffect> effect(CMotionBlurEffect::Alloc());
    effect->PostRender(nullptr, &m_View);
    Send();
    // The copy holds half the old picture; the quad's white vertices reach
    // the GS as 2/3 of 255 over 128.
    auto expected = [](int previous, int now) { return std::min(255, previous / 2 * 170 / 128 + now * 31 / 128); };
    for (auto [x, y] : {std::pair{5, 5}, {320, 224}, {630, 440}, {17, 300}})
    {
        const unsigned p = Shown(x, y);
        EXPECT_NEAR(Red(p), expected(200, 40), 3) << x << "," << y;
        EXPECT_NEAR(Green(p), expected(100, 80), 3) << x << "," << y;
        EXPECT_NEAR(Blue(p), expected(0, 120), 3) << x << "," << y;
    }
}

// A red ramp across the screen: where a smaller copy lies last, the ramp is
// drawn zoomed about the centre.
TEST_F(BlurFrame, PrismEdgedBlurStacksShrinkingCopiesOnTheCentre)
{
    Paint(Back(), [](int x, int) { return Rgb(x * 255 / 639, 0, 0); });
    std::unique_ptr<CPrismEdgedBlurEffect> effect(CPrismEdgedBlurEffect::Alloc());
    effect->PostRender(nullptr, &m_View);
    Send();
    struct Case
    {
        int   x;
        float u; // where in the copy the pixel's colour comes from
    };
    const Case cases[] = {
        {3, 3.0f / 640.0f},                                     // only the first, full copy
        {320, 0.5f},                                            // the centre stays
        {200, 0.09375f + (200.0f - 120.0f) / 400.0f * 0.8125f}, // the last copy, 0.625 of the size
        {600, 0.025f + (600.0f - 32.0f) / 576.0f * 0.95f},      // copy 4 is the last that reaches it
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Red(Shown(c.x, 224)), c.u * 255.0f, 4.0f) << c.x;
    EXPECT_EQ(Green(Shown(320, 224)), 0);
}

// The last sprite is 0.625 of the viewport and its window inset by 0.09375
// on each side; the sprites' colour is the effect's.
TEST_F(BlurFrame, PrismEdgedSpritesTakeTheEffectsColour)
{
    Texture([](int, int) { return Rgb(255, 255, 255); });
    std::unique_ptr<CPrismEdgedBlurEffect> effect(CPrismEdgedBlurEffect::Alloc());
    auto*                                  ps2 = static_cast<CPrismEdgedBlurEffectPS2*>(effect.get());
    ps2->m_Red                                 = 1.0f;
    ps2->m_Green                               = 0.5f;
    ps2->m_Blue                                = 0.0f;
    DRAW_SetMode(CPrismEdgedBlurEffectPS2::DRAW_MODE);
    ps2->Display(0, 0, 1, 1, 640, 448, 0, 0);
    Send();
    const unsigned p = Shown(320, 224);
    EXPECT_NEAR(Red(p), 254, 2);
    EXPECT_NEAR(Green(p), 127, 2);
    EXPECT_EQ(Blue(p), 0);
}

// One white texel, drawn 1:1: at the centre all eight copies meet; 72
// texels to its right the copies turned from -3 to 2.25 degrees spread it
// into a short upright arc, the last (turned most upwards) on top.
TEST_F(BlurFrame, RadialBlurTurnsItsCopiesAboutTheCentre)
{
    Texture([](int x, int y) { return (x == 200 && y == 128) || (x == 128 && y == 128) ? Rgb(255, 255, 255) : 0u; });
    std::unique_ptr<CRadialBlurEffect> effect(CRadialBlurEffect::Alloc());
    DRAW_SetMode(CRadialBlurEffectPS2::DRAW_MODE);
    ENG_SetAlphaBlendEnable(1);
    ENG_SetAlphaBlendFunc(qblendfunc(3));
    static_cast<CRadialBlurEffectPS2*>(effect.get())->Display(0, 0, 1, 1, 256, 256, 0, 0);
    ENG_SetAlphaBlendEnable(0);
    Send();
    struct Lit
    {
        int left = 1000, right = -1, top = 1000, bottom = -1, brightestRow = -1, brightest = 0;
    };
    auto lit = [&](int x0, int x1, int y0, int y1)
    {
        Lit l;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (const int v = Red(Shown(x, y)); v > 0)
                {
                    l = {std::min(l.left, x),
                         std::max(l.right, x),
                         std::min(l.top, y),
                         std::max(l.bottom, y),
                         v > l.brightest ? y : l.brightestRow,
                         std::max(l.brightest, v)};
                }
        return l;
    };
    const Lit centre = lit(110, 150, 110, 150), side = lit(180, 220, 110, 150);
    EXPECT_LE(centre.right - centre.left, 1);
    EXPECT_LE(centre.bottom - centre.top, 1);
    EXPECT_LE(side.right - side.left, 2);
    EXPECT_GE(side.bottom - side.top, 6); // 72 sin 3 + 72 sin 2.25 is 6.6
    EXPECT_LE(side.bottom - side.top, 9);
    EXPECT_LT(side.brightestRow, 128);
    EXPECT_GT(centre.brightest, side.brightest);
}

// The same through the whole pass: a square far from the centre smears up
// and down, one at the centre keeps its edges.
TEST_F(BlurFrame, RadialBlurOfTheScreenSmearsAcrossTheRadius)
{
    auto inSquare = [](int x, int y, int cx, int cy)
    { return x >= cx - 12 && x < cx + 12 && y >= cy - 12 && y < cy + 12; };
    Paint(Back(),
          [&](int x, int y) { return inSquare(x, y, 320, 224) || inSquare(x, y, 560, 224) ? Rgb(255, 255, 255) : 0u; });
    std::unique_ptr<CRadialBlurEffect> effect(CRadialBlurEffect::Alloc());
    effect->PostRender(nullptr, &m_View);
    Send();
    EXPECT_GT(Red(Shown(320, 224)), 200);
    EXPECT_GT(Red(Shown(560, 224)), 150);
    // 240 pixels out, 3 degrees is 12 pixels: above and below the far square.
    EXPECT_GT(Red(Shown(560, 224 - 17)), 20);
    EXPECT_GT(Red(Shown(560, 224 + 17)), 20);
    EXPECT_LT(Red(Shown(320, 224 - 17)), 8);
    EXPECT_LT(Red(Shown(320, 224 + 17)), 8);
    // Across the radius it stays sharp.
    EXPECT_LT(Red(Shown(560 - 19, 224)), 8);
    EXPECT_LT(Red(Shown(560 + 19, 224)), 8);
}

// The filter's copies: the diagonal neighbours twice each, the centre once,
// the straight neighbours not at all, all in the shared alpha.
TEST_F(BlurFrame, GaussianFilterVerticesFollowTheViewportAndTheSharedAlpha)
{
    std::unique_ptr<CGaussianFilterEffect> first(CGaussianFilterEffect::Alloc(0.11f));
    view                                   v;
    v.SetViewport(10, 20, 330, 244);
    first->PostRender(nullptr, &v);
    using G = CGaussianFilterEffect;
    EXPECT_EQ(G::m_colors[0].a, 28);
    EXPECT_EQ(G::m_colors[53].r, 196);
    EXPECT_FLOAT_EQ(G::m_uvs[0].x, 10.0f / 640.0f);
    EXPECT_FLOAT_EQ(G::m_uvs[2].y, 244.0f / 448.0f);
    EXPECT_EQ(G::m_vNormals[40].z, 1.0f);
    int counts[3][3] = {};
    for (int k = 0; k < G::COPIES; ++k)
    {
        const vector3& corner = G::m_vPosition[k * 6];
        EXPECT_EQ(G::m_vPosition[k * 6 + 2].x - corner.x, 320.0f);
        ++counts[int(corner.y) - 19][int(corner.x) - 9];
    }
    EXPECT_EQ(counts[0][0] + counts[0][2] + counts[2][0] + counts[2][2], 8);
    for (auto [row, col] : {std::pair{0, 0}, {0, 2}, {2, 0}, {2, 2}})
        EXPECT_EQ(counts[row][col], 2);
    EXPECT_EQ(counts[1][1], 1);
    EXPECT_EQ(counts[0][1] + counts[1][0] + counts[1][2] + counts[2][1], 0);

    // Nothing is rebuilt while the viewport and alpha stay.
    G::m_colors[0].a = 99;
    first->PostRender(nullptr, &v);
    EXPECT_EQ(G::m_colors[0].a, 99);
    // A second filter's alpha is every filter's.
    std::unique_ptr<CGaussianFilterEffect> second(CGaussianFilterEffect::Alloc(1.0f));
    first->PostRender(nullptr, &v);
    EXPECT_EQ(G::m_colors[0].a, 255);
}

// A hard edge down the middle comes out softened where it was, with both
// sides far from it as they were.
TEST_F(BlurFrame, GaussianFilterSoftensAnEdgeInPlace)
{
    Paint(Back(), [](int x, int) { return x < 320 ? Rgb(255, 255, 255) : 0u; });
    std::unique_ptr<CGaussianFilterEffect> effect(CGaussianFilterEffect::Alloc(0.5f));
    effect->PostRender(nullptr, &m_View);
    Send();
    EXPECT_GT(Red(Shown(300, 200)), 240);
    EXPECT_LT(Red(Shown(340, 200)), 10);
    int between = 0;
    for (int x = 310; x < 330; ++x)
    {
        EXPECT_GE(Red(Shown(x, 200)) + 2, Red(Shown(x + 1, 200))) << x; // falls left to right
        between += Red(Shown(x, 200)) > 20 && Red(Shown(x, 200)) < 235;
    }
    EXPECT_GE(between, 2);
    EXPECT_GT(Red(Shown(318, 200)), 128);
    EXPECT_LT(Red(Shown(322, 200)), 128);
}

TEST_F(BlurFrame, MotionBlurGivesBackTheReservedVideoMemory)
{
    auto settle = []
    {
        for (int i = 0; i < 3; ++i)
            PS2_VRAM_ActuallyReserve();
    };
    PS2_VRAM_Reserve(64, 64, 0, 0);
    settle();
    ASSERT_NE(PS2_VRAM_GetReservedAddress(), 0);
    delete CMotionBlurEffect::Alloc();
    settle();
    EXPECT_EQ(PS2_VRAM_GetReservedAddress(), 0);
}

// Without the offscreen target there is nothing to copy into: no effect
// draws, and raw mode stays off.
TEST_F(BlurFrame, WithoutTheOffscreenTargetNothingIsDrawn)
{
    Paint(Back(), [](int x, int) { return x < 320 ? Rgb(200, 200, 200) : Rgb(10, 20, 30); });
    Paint(1 - Back(), [](int, int) { return Rgb(0, 255, 0); });
    ScopedGlobal<x_bitmap*>                         noTarget(COrderedRender::m_offscreenRenderTarget, nullptr);
    std::unique_ptr<CPostEffectOrderedRenderClient> effects[] = {
        std::unique_ptr<CPostEffectOrderedRenderClient>(CMotionBlurEffect::Alloc()),
        std::unique_ptr<CPostEffectOrderedRenderClient>(CPrismEdgedBlurEffect::Alloc()),
        std::unique_ptr<CPostEffectOrderedRenderClient>(CRadialBlurEffect::Alloc()),
        std::unique_ptr<CPostEffectOrderedRenderClient>(CGaussianFilterEffect::Alloc(0.5f)),
    };
    for (auto& effect : effects)
    {
        effect->PostRender(nullptr, &m_View);
        EXPECT_FALSE(PS2_VRAM_IsRawModeOn());
    }
    Send();
    for (auto [x, y] : {std::pair{100, 100}, {319, 224}, {320, 224}, {600, 400}})
        EXPECT_EQ(Shown(x, y) & 0xFFFFFF, x < 320 ? Rgb(200, 200, 200) : Rgb(10, 20, 30)) << x << "," << y;
}

// Half sizes are whole pixels halved towards zero: a viewport 41 wide
// and 43 high gives quads 40 by 42 from its corner.
TEST_F(BlurFrame, RadialBlurHalvesWholePixels)
{
    Texture([](int, int) { return Rgb(255, 255, 255); });
    std::unique_ptr<CRadialBlurEffect> effect(CRadialBlurEffect::Alloc());
    DRAW_SetMode(CRadialBlurEffectPS2::DRAW_MODE);
    ENG_SetAlphaBlendEnable(1);
    ENG_SetAlphaBlendFunc(qblendfunc(3));
    static_cast<CRadialBlurEffectPS2*>(effect.get())->Display(0, 0, 1, 1, 41.9f, 43.0f, 100, 100);
    ENG_SetAlphaBlendEnable(0);
    Send();
    EXPECT_GT(Red(Shown(100, 100)), 100);
    EXPECT_GT(Red(Shown(139, 141)), 100);
    EXPECT_EQ(Red(Shown(140, 120)), 0);
    EXPECT_EQ(Red(Shown(120, 142)), 0);
    EXPECT_EQ(Red(Shown(99, 120)), 0);
}
