// The level blur: its fade timing, the packets it leaves in the display list
// and what they do to a frame drawn through the GS model.
#include "ps2render/effects/BlurEffect.h"

#include "../engine/EngineFixture.h"
#include "base/x_bitmap.h"
#include "engine/gfx/PS2_Draw.h"
#include "engine/gfx/PS2_FrameBuff.h"
#include "engine/gfx/PS2_GsPacket.h"
#include "engine/gfx/display_list.h"
#include "host/shotwriter.h"
#include "lib/ImageWriter.h"
#include "lib/TempDir.h"
#include "render/OrderedRender.h"
#include "support/ArenaBuffer.h"
#include "support/ScopedGlobals.h"
#include "support/TestMaterialManager.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{
// ---- Timing ----------------------------------------------------------------

struct Step
{
    float dt;
    float strength;
    bool  idle;
};
struct TimingCase
{
    const char*       what;
    float             startStrength;
    float             fadeIn, fadeOut, hold;
    std::vector<Step> steps;
};

void RunTiming(const TimingCase& c)
{
    CBlurEffect blur;
    blur.m_strength = c.startStrength;
    blur.SetData(10.0f, c.fadeIn, c.fadeOut, c.hold, 0, nullptr);
    float t = 0.0f;
    for (const Step& s : c.steps)
    {
        blur.Update(s.dt);
        t += s.dt;
        EXPECT_FLOAT_EQ(blur.m_strength, s.strength) << c.what << " at " << t;
        EXPECT_EQ(blur.m_timer < 0.0f, s.idle) << c.what << " at " << t;
    }
}

TEST(BlurEffectTiming, FadesInHoldsAndFadesOutOnItsOwnTimer)
{
    // Quarter-second frames keep the sums exact. A phase ends in the first
    // frame past its length, which starts the next phase's timer at 0.
    std::vector<Step> full = {{0.25f, 0.5f, false}, {0.25f, 1.0f, false}, {0.25f, 1.0f, false}};
    for (int i = 0; i < 8; ++i)
        full.push_back({0.25f, 1.0f, false}); // the hold's timer reaches 2
    full.push_back({0.25f, 1.0f, false});     // past 2: the fade out begins
    for (float s : {0.75f, 0.5f, 0.25f, 0.0f})
        full.push_back({0.25f, s, false});
    full.push_back({0.25f, 0.0f, true});

    const TimingCase cases[] = {
        {"fade in 0.5, hold 2, fade out 1", 0.0f, 0.5f, 1.0f, 2.0f, full},
        {"fade in 0 at full strength skips to the hold",
         1.0f,
         0.0f,
         1.0f,
         0.5f,
         {{0.25f, 1.0f, false}, {0.25f, 1.0f, false}, {0.25f, 1.0f, false}, {0.5f, 0.5f, false}, {0.5f, 0.0f, false}}},
        {"fade in -1 fades out from where it is",
         0.5f,
         -1.0f,
         1.0f,
         -1.0f,
         {{0.5f, 0.25f, false}, {0.5f, 0.0f, false}, {0.25f, 0.0f, true}}},
        {"no hold: the fade out follows the fade in",
         0.0f,
         0.5f,
         0.5f,
         -1.0f,
         {{0.5f, 1.0f, false}, {0.25f, 1.0f, false}, {0.25f, 0.5f, false}}},
        {"neither hold nor fade out: it stays up",
         0.0f,
         0.5f,
         -1.0f,
         -1.0f,
         {{0.5f, 1.0f, false}, {0.25f, 1.0f, false}, {5.0f, 1.0f, false}}},
        // A level's first frame has time 0: a phase of length 0 ends at once
        // rather than dividing 0 by 0.
        {"zero-length phases in frames of time 0", 0.0f, 0.0f, 0.0f, -1.0f, {{0.0f, 1.0f, false}, {0.0f, 0.0f, true}}},
    };
    for (const TimingCase& c : cases)
        RunTiming(c);
}

TEST(BlurEffectTiming, SetDataKeepsWhatItIsNotGiven)
{
    CBlurEffect blur;
    blur.SetData(10.0f, 1.0f, 1.0f, 1.0f, 0, nullptr);
    blur.Update(0.5f);
    // Both fades negative: the timing goes on; a negative distance is no
    // distance.
    blur.SetData(-1.0f, -1.0f, -1.0f, 5.0f, 0, nullptr);
    EXPECT_FLOAT_EQ(blur.m_timer, 0.5f);
    EXPECT_FLOAT_EQ(blur.m_fadeInTime, 1.0f);
    EXPECT_FLOAT_EQ(blur.m_holdTime, 1.0f);
    EXPECT_FLOAT_EQ(blur.m_focusDistance, 10.0f);
    blur.SetData(3.0f, -1.0f, -1.0f, -1.0f, 0, nullptr);
    EXPECT_FLOAT_EQ(blur.m_focusDistance, 3.0f);
}

TEST(BlurEffectTiming, DimensionToLog2)
{
    const std::pair<unsigned, unsigned> cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {256, 8}, {511, 8}, {1024, 10}};
    for (auto [n, log] : cases)
        EXPECT_EQ(CBlurEffect::DimensionToLog2(n), log) << n;
}

// ---- Packets ---------------------------------------------------------------

// One A+D packet of the display list: its quadword count and its writes.
struct AdPacket
{
    u32                              qwc;
    std::vector<std::pair<u64, u64>> writes; // register, value
    u64                              First(u64 reg, int nth = 0) const
    {
        for (const auto& [r, v] : writes)
            if (r == reg && nth-- == 0)
                return v;
        return ~0ull;
    }
};

std::vector<AdPacket> AdPackets(const u8* from, const u8* to)
{
    std::vector<AdPacket> out;
    for (const u8* p = from; p < to;)
    {
        const u64 tag = *(const u64*)p;
        const u32 qwc = u32(tag & 0xFFFF), id = u32(tag >> 24 & 0x70);
        if (id != DMA_TAG_CNT)
        {
            p += 16;
            continue;
        }
        const u32* vif = (const u32*)(p + 16);
        const u64* gif = (const u64*)(p + 32);
        if ((vif[3] & 0xFF000000u) == VIF_DIRECT && qwc >= 2 && gif[1] == GIF_REG_AD)
        {
            AdPacket  a{qwc, {}};
            const u32 n = u32(gif[0] & 0x7FFF);
            for (u32 i = 0; i < n; ++i)
                a.writes.push_back({gif[2 + 2 * i + 1], gif[2 + 2 * i]});
            out.push_back(a);
        }
        p += 16 + 16 * size_t(qwc);
    }
    return out;
}

u64 XyOf(u64 xyz) { return xyz & 0xFFFFFFFFull; }
u64 Xy(int x, int y) { return u64(x * 16) | u64(y * 16) << 16; }

class BlurEffectFrame : public ActiveEngine
{
protected:
    void SetUp() override
    {
        ActiveEngine::SetUp();
        COrderedRender::Install();
        HOST_Config().outDir    = m_Dir.Path();
        HOST_Config().shotEvery = 1;
    }
    std::vector<AdPacket> Packets(CBlurEffect& blur)
    {
        u8* const start = DList.m_Cursor;
        blur.Render();
        return AdPackets(start, DList.m_Cursor);
    }
    ImagePixels Shown()
    {
        ENG_EndRenderMode();
        ENG_PageFlip();
        ENG_BeginRenderMode();
        ENG_EndRenderMode();
        ENG_PageFlip();
        HOST_FinishShots(); // written off this thread
        char name[32];
        std::snprintf(name, sizeof name, "frame_%05d.png", HOST_FrameNumber());
        ImagePixels picture;
        std::string error;
        EXPECT_TRUE(IMG_ReadPicture(m_Dir / name, picture, error)) << error;
        return picture;
    }
    static color At(const ImagePixels& p, int x, int y) { return p.pixels[(size_t)(y * p.width + x)]; }
    TempDir      m_Dir;
    // The engine's start picks the frame-buffer parity; later tests expect
    // the one they began with.
    ScopedGlobal<u32> m_Parity{g_OddEven, g_OddEven};
};

TEST_F(BlurEffectFrame, DrawsNothingAtStrengthZeroOrWithoutARoomyTarget)
{
    ENG_BeginRenderMode();
    CBlurEffect blur;
    EXPECT_TRUE(Packets(blur).empty());
    blur.m_strength = 0.5f;
    ASSERT_FALSE(Packets(blur).empty());

    for (int side : {0, 16})
    {
        x_bitmap small;
        small.SetupRenderTargetBitmap(x_bitmap::FMT_32_ARGB_8888, side ? side : 64, side ? side : 64);
        ScopedGlobal<x_bitmap*> target(COrderedRender::m_offscreenRenderTarget, side ? &small : nullptr);
        u8* const               start = DList.m_Cursor;
        blur.Render(); // would never finish with a target of 16
        EXPECT_EQ(DList.m_Cursor, start) << side;
    }
    ENG_EndRenderMode();
}

TEST_F(BlurEffectFrame, TilesTheScreenThroughTheTargetWithFourPacketsEach)
{
    ENG_BeginRenderMode();
    CBlurEffect blur;
    blur.m_strength                 = 0.5f;
    const std::vector<AdPacket> all = Packets(blur);
    ENG_EndRenderMode();

    // Clear, copy and blend-back packets in turn, one of each per tile.
    std::vector<const AdPacket*> clears, copies, blends;
    for (const AdPacket& p : all)
    {
        if (p.qwc == 10 && !p.writes.empty() && p.writes[0].first == GS_TEXFLUSH)
            clears.push_back(&p);
        else if (p.qwc == 23 && p.writes[0].first == GS_TEX0_1)
            copies.push_back(&p);
        else if (p.qwc == 12 && p.writes[0].first == GS_TEX0_1)
            blends.push_back(&p);
    }
    // 640 x 448 through 256 x 256: columns at 0, 248, 488, rows at 0, 248.
    ASSERT_EQ(clears.size(), 6u);
    ASSERT_EQ(copies.size(), 6u);
    ASSERT_EQ(blends.size(), 6u);

    const AdPacket& clear = *clears[0];
    EXPECT_EQ(clear.First(GS_PRIM), 0x10Cu);
    EXPECT_EQ(clear.First(GS_TEST_1), 0x30002u);
    EXPECT_EQ(XyOf(clear.First(GS_XYZ2, 0)), Xy(2048 - 128, 2048 - 128));
    EXPECT_EQ(XyOf(clear.First(GS_XYZ2, 3)), Xy(2048 + 128, 2048 + 128));

    // Four copies, each a quarter, shifted (0, 3), (3, 0), (0, -3), (-3, 0).
    const AdPacket& copy = *copies[0];
    EXPECT_EQ(copy.First(GS_PRIM), 0x15Eu);
    EXPECT_EQ(copy.First(GS_ALPHA_1), 0x20ull << 32 | 2u << 4 | 1u << 6 | 2u << 2);
    const int shifts[4][2] = {{0, 3}, {3, 0}, {0, -3}, {-3, 0}};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(XyOf(copy.First(GS_XYZ2, 2 * k)), Xy(1920 + shifts[k][0], 1920 + shifts[k][1])) << k;

    // The middle column's tile, second row: sampled from (240, 240), its
    // inner 240 x 200 drawn at (248, 248) behind the depth test.
    const AdPacket& blend = *blends[4];
    EXPECT_EQ(blend.First(GS_TEST_1), 0x70002u);
    EXPECT_EQ(blend.First(GS_ALPHA_1), u64(64) << 32 | 2u << 4 | 1u << 2 | 1u << 6);
    EXPECT_EQ(XyOf(blend.First(GS_XYZ2, 0)), Xy(248 + 1728, 248 + 1824));
    EXPECT_EQ(XyOf(blend.First(GS_XYZ2, 1)), Xy(488 + 1728, 448 + 1824));
    EXPECT_EQ(blend.First(GS_UV, 0), u64(8 * 16) | u64(8 * 16) << 16);
    EXPECT_EQ(blend.First(GS_UV, 1), u64(248 * 16) | u64(208 * 16) << 16);
    // The last column reaches the right edge: 152 of its 160 pixels show.
    EXPECT_EQ(XyOf(blends[2]->First(GS_XYZ2, 1)), Xy(640 + 1728, 248 + 1824));
}

// ---- Pixels ----------------------------------------------------------------

// A square 10 units ahead of the default view, depth-written.
void NearSquare(color c)
{
    const vector3 p[6]  = {vector3(-2, -1, 10), vector3(2, -1, 10), vector3(2, 1, 10),
                           vector3(-2, -1, 10), vector3(2, 1, 10),  vector3(-2, 1, 10)};
    const color   cs[6] = {c, c, c, c, c, c};
    DRAW_SetMode(DRAW_3D | DRAW_TEXTURE_OFF | DRAW_ZBUFFER_ON | DRAW_CLIP_ON | DRAW_LIGHTING_OFF | DRAW_ALPHA_OFF);
    DRAW_SetL2W(nullptr, nullptr);
    const vector3 q[6] = {p[0], p[2], p[1], p[3], p[5], p[4]};
    DRAW_Triangles(6, p, cs, nullptr, nullptr);
    DRAW_Triangles(6, q, cs, nullptr, nullptr);
}

// Black and white columns one pixel wide over the whole far background,
// which the shifts of three pixels even out to grey, and the near square
// over them in red.
void Scene()
{
    DRAW_SetMode(0x5555503);
    const color black(0, 0, 0, 255), white(255, 255, 255, 255);
    DRAW_Rectangle(0, 0, 0, 640, 448, black, black, black, black);
    for (int x = 0; x < 640; x += 2)
        DRAW_Rectangle(float(x), 0, 0, 1, 448, white, white, white, white);
    NearSquare(color(255, 0, 0, 255));
}

TEST_F(BlurEffectFrame, BlursPixelsBeyondTheFocusDistanceAndLeavesNearerOnes)
{
    // Without the display's softening, so that the columns show as drawn.
    PS2FRAMEBUFF_SetFullscreenAA(0);
    struct Case
    {
        float strength, focus;
        bool  groundBlurred, squareBlurred;
    };
    int edge = -1; // the square's left edge, unblurred
    for (const Case c : {Case{0.0f, 20.0f, false, false}, Case{1.0f, 20.0f, true, false}, Case{1.0f, 8.0f, true, true}})
    {
        ENG_BeginRenderMode();
        Scene();
        CBlurEffect blur;
        blur.m_strength = c.strength;
        blur.SetData(c.focus, -1, -1, -1, 0, nullptr);
        blur.Render();
        const ImagePixels p = Shown();
        ASSERT_EQ(p.width, 640);
        // The far columns: evened out, or still apart.
        int lo = 255, hi = 0;
        for (int x = 20; x < 28; ++x)
        {
            lo = std::min(lo, int(At(p, x, 20).g));
            hi = std::max(hi, int(At(p, x, 20).g));
        }
        EXPECT_EQ(hi - lo < 30, c.groundBlurred) << c.focus << ": " << lo << " to " << hi;
        EXPECT_GT(lo + hi, 40) << c.focus;
        // The square's middle is red either way (a blur of red is red); just
        // inside its left edge the blur mixes the columns in only when the
        // square lies beyond the focus distance.
        auto pureRed = [&p](int x) { return At(p, x, 224).r > 120 && At(p, x, 224).g == 0 && At(p, x, 224).b == 0; };
        EXPECT_TRUE(pureRed(320)) << c.focus;
        if (edge < 0)
        {
            edge = 0;
            while (edge < 320 && !pureRed(edge))
                ++edge;
            ASSERT_LT(edge, 300);
        }
        EXPECT_EQ(!pureRed(edge) || !pureRed(edge + 1), c.squareBlurred) << c.focus;
    }
}
// A mask whose rows near V = 0 (laid over the screen's right side) let the
// blur through at full strength (alpha 0x80, the GS's 1.0) and whose other
// rows hold it back.
TEST_F(BlurEffectFrame, TheMaskShapesTheBlurTurnedAQuarterTurn)
{
    PS2FRAMEBUFF_SetFullscreenAA(0);
    constexpr int    side = 64;
    ArenaBuffer<u32> texels(side * side);
    for (int v = 0; v < side; ++v)
        for (int u = 0; u < side; ++u)
            texels[size_t(v * side + u)] = v < side / 2 ? 0x80FFFFFFu : 0x00FFFFFFu;
    x_bitmap mask;
    mask.SetupBitmap(x_bitmap::FMT_32_ABGR_8888, side, side, side, side, 0, side * side * 4, texels.data(), 0, 0,
                     nullptr, 0, 0);
    TestMaterialManager   materials;
    ScopedMaterialManager installed(&materials);
    const int             texture = materials.AddTexture(&mask, 1);
    ASSERT_GE(texture, 0);
    materials.StageOf(1)->m_TextureIndex = texture;
    ASSERT_EQ(materials.GetTextureFromMaterial(1, 0), &mask);

    ENG_BeginRenderMode();
    Scene();
    CBlurEffect blur;
    blur.m_strength = 1.0f;
    blur.SetData(20.0f, -1, -1, -1, 0, nullptr);
    blur.m_maskMaterial = 1;
    blur.Render();
    blur.m_maskMaterial = 0; // the test's own
    const ImagePixels p = Shown();
    ASSERT_EQ(p.width, 640);
    auto spread = [&p](int x0)
    {
        int lo = 255, hi = 0;
        for (int x = x0; x < x0 + 8; ++x)
        {
            lo = std::min(lo, int(At(p, x, 20).g));
            hi = std::max(hi, int(At(p, x, 20).g));
        }
        return hi - lo;
    };
    EXPECT_GT(spread(20), 100); // left: held back
    EXPECT_LT(spread(600), 30); // right: blurred
}

// The mask's alpha is on the GS's scale, as the stored image keeps it:
// 0x80 lets the blur through whole, 0x40 half, and the strength scales what
// the mask lets through. The far columns, black and white a pixel apart,
// blur to grey; what shows of their spread is what the blur held back (the
// blur at strength 0 draws nothing and shows the spread unblurred).
TEST_F(BlurEffectFrame, TheMasksAlphaOf0x80IsFullStrengthAnd0x40Half)
{
    PS2FRAMEBUFF_SetFullscreenAA(0);
    struct Case
    {
        u32   alpha;
        float strength;
        float through; // the share of the blur that reaches the frame
    };
    int unblurred = -1; // the columns' spread with nothing let through
    for (const Case c : {Case{0, 0.0f, 0.0f}, Case{0x80, 1.0f, 1.0f}, Case{0x40, 1.0f, 0.5f}, Case{0x80, 0.5f, 0.5f},
                         Case{0x40, 0.5f, 0.25f}, Case{0x00, 1.0f, 0.0f}})
    {
        constexpr int    side = 16;
        ArenaBuffer<u32> texels(side * side);
        std::fill(texels.data(), texels.data() + side * side, c.alpha << 24 | 0xFFFFFFu);
        x_bitmap mask;
        mask.SetupBitmap(x_bitmap::FMT_32_ABGR_8888, side, side, side, side, 0, side * side * 4, texels.data(), 0, 0,
                         nullptr, 0, 0);
        TestMaterialManager   materials;
        ScopedMaterialManager installed(&materials);
        materials.StageOf(1)->m_TextureIndex = materials.AddTexture(&mask, 1);

        ENG_BeginRenderMode();
        Scene();
        CBlurEffect blur;
        blur.SetData(20.0f, -1, -1, -1, 0, nullptr);
        blur.m_strength     = c.strength;
        blur.m_maskMaterial = c.strength > 0.0f ? 1 : 0;
        blur.Render();
        blur.m_maskMaterial = 0; // the test's own
        const ImagePixels p = Shown();
        ASSERT_EQ(p.width, 640);
        int lo = 255, hi = 0;
        for (int x = 20; x < 28; ++x)
        {
            lo = std::min(lo, int(At(p, x, 20).g));
            hi = std::max(hi, int(At(p, x, 20).g));
        }
        if (unblurred < 0)
        {
            unblurred = hi - lo;
            ASSERT_GT(unblurred, 100);
            continue;
        }
        EXPECT_NEAR(hi - lo, float(unblurred) * (1.0f - c.through), 12.0f) << c.alpha << " at " << c.strength;
    }
}
} // namespace
