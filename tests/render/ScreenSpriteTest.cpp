/*
 * Draws CScreenSprite objects through the running engine and checks where they land, what they
 * activate and what they count. Give puts a test material into a sprite slot, so no image has to
 * be loaded; the draw then turns screen fractions, scale and hot point into a pixel rectangle and
 * leaves its corner in m_DrawnX and m_DrawnY. Drawing needs render mode, which the fixture opens
 * before each test and closes after it. Two tests share a global draw counter and reset it
 * themselves.
 */
#include "render/ScreenSprite.h"

#include "../engine/EngineFixture.h"
#include "../support/ScopedGlobals.h"
#include "../support/TestMaterialManager.h"
#include "base/x_bitmap.h"
#include "base/x_memory.h"
#include "base/x_printf.h"
#include "engine/gfx/PS2_Draw.h"
#include "engine/gfx/PS2_VRAM.h"
#include "game/GameProfiling.h"
#include "ps2render/PS2RenderManager.h"
#include "render/MaterialManager.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace
{
std::string s_SpritePrinted;

using CCountingSpriteMaterial = TexturedTestMaterial;

// A W x H texture of one colour.
struct CSolid
{
    x_bitmap b;
    // SetPixelColor names no bitmap, so SetPixelFormat has to select b before the loop. The pixels
    // are written before VRAM_Register makes the bitmap known for drawing.
    CSolid(int w, int h, color c)
    {
        const int bytes = w * h * 4;
        void*     data  = x_fn_malloc(bytes, __FILE__, __LINE__);
        b.SetupBitmap(x_bitmap::FMT_32_ABGR_8888, w, h, w, h, 1, bytes, data, 0, 0, nullptr, 0, 0);
        x_bitmap::SetPixelFormat(b, b, 0, 0, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                x_bitmap::SetPixelColor(x, y, c, 0);
        VRAM_Register(b);
    }
    ~CSolid() { VRAM_UnRegister(b); }
};

class ScreenSprite : public ActiveEngine
{
protected:
    // The engine has to be up before render mode can begin; TearDown undoes the steps in the
    // opposite order.
    void SetUp() override
    {
        ActiveEngine::SetUp();
        s_SpritePrinted.clear();
        x_SetPrintCapture([](const char* text) { s_SpritePrinted += text; });
        ENG_BeginRenderMode();
    }
    void TearDown() override
    {
        ENG_EndRenderMode();
        x_SetPrintCapture(nullptr);
        ActiveEngine::TearDown();
    }
    // A counting material showing BITMAP, put into a sprite slot as W x H.
    CCountingSpriteMaterial* Give(CScreenSprite& s, int slot, const x_bitmap* bitmap, int w, int h)
    {
        // A null bitmap leaves the material without stages, which is enough for tests of placement
        // and counting. W and H go into the slot as given and are not read from the bitmap.
        int   m = -1;
        auto* c = m_Materials.NewMaterial<CCountingSpriteMaterial>(&m);
        if (bitmap)
            m_Materials.SetStages(m, {m_Materials.AddTexture(const_cast<x_bitmap*>(bitmap), 1)});
        s.m_Textures[(size_t)slot].m_Material = m;
        s.m_Textures[(size_t)slot].m_Width    = w;
        s.m_Textures[(size_t)slot].m_Height   = h;
        return c;
    }

    TestMaterialManager   m_Materials;
    CPS2RenderManager     m_Renderer;
    ScopedMaterialManager m_ScopedMaterials{&m_Materials};
    ScopedRenderManager   m_ScopedRenderer{&m_Renderer};
};
} // namespace

TEST_F(ScreenSprite, HotPointsScalesAndTheViewportCornerPlaceTheRectangle)
{
    CScreenSprite s(1);
    Give(s, 0, nullptr, 64, 32);
    s.m_TextureIndex = 0;
    s.SetPosition(0.5f, 0.5f);
    // The position is pixel (320, 224) of a 640 x 448 screen. Hot points run in rows of three: the
    // column takes 0, half or all of the scaled width off x, and the row does the same with the
    // height for y. Hot point 5 gives 320 - 64 = 256 and 224 - 16 = 208; hot point 4 at twice the
    // width gives 320 - 64 = 256.
    struct Case
    {
        int   hot;
        float sx, sy;
        int   x, y;
    } cases[] = {
        {0, 1, 1, 320, 224}, {1, 1, 1, 288, 224}, {2, 1, 1, 256, 224}, {3, 1, 1, 320, 208},
        {4, 1, 1, 288, 208}, {5, 1, 1, 256, 208}, {6, 1, 1, 320, 192}, {7, 1, 1, 288, 192},
        {8, 1, 1, 256, 192}, {4, 2, 1, 256, 208}, {9, 1, 1, 320, 224}, // reported, no offset
    };
    for (const Case& c : cases)
    {
        s_SpritePrinted.clear();
        s.m_HotPoint = c.hot;
        s.SetScale(c.sx, c.sy);
        s.Render();
        EXPECT_EQ(s.m_DrawnX, c.x) << c.hot;
        EXPECT_EQ(s.m_DrawnY, c.y) << c.hot;
        EXPECT_FLOAT_EQ(s.m_Textures[0].m_WidthFraction, 0.1f * c.sx);
        EXPECT_FLOAT_EQ(s.m_Textures[0].m_HeightFraction, 32.0f / 448.0f);
        EXPECT_EQ(s_SpritePrinted, c.hot == 9 ? "FATAL: CScreenSprite::ComputePosition... hotPoint == '9'???\n" : "");
    }

    // Positions are relative to the active viewport's corner, drawn full screen.
    view half = *ENG_GetActiveView();
    half.SetViewport(320, 0, 640, 448);
    ENG_SetActiveView(half);
    s.m_HotPoint = 0;
    s.SetScale(1, 1);
    s.SetPosition(0.1f, 0.0f);
    s.Render();
    // The fraction is of the full 640 pixels even though this viewport is 320 wide: 320 + 0.1 *
    // 640 = 384. The draw must also leave the caller's viewport as it was, which the checks below
    // confirm.
    EXPECT_EQ(s.m_DrawnX, 384);
    EXPECT_EQ(s.m_DrawnY, 0);
    int l, t, r, b;
    ENG_GetActiveView()->GetViewport(l, t, r, b);
    EXPECT_EQ(l, 320);
    EXPECT_EQ(r, 640);

    s.SetRectangle(0.1f, 0.2f, 2.0f, 3.0f);
    EXPECT_FLOAT_EQ(s.m_X, 0.1f);
    EXPECT_FLOAT_EQ(s.m_Y, 0.2f);
    EXPECT_FLOAT_EQ(s.m_ScaleX, 2.0f);
    EXPECT_FLOAT_EQ(s.m_ScaleY, 3.0f);
}

TEST_F(ScreenSprite, FastDrawingActivatesAMaterialOnlyWhenItChanges)
{
    CScreenSprite            s(2);
    CCountingSpriteMaterial* a = Give(s, 0, nullptr, 8, 8);
    CCountingSpriteMaterial* b = Give(s, 1, nullptr, 8, 8);
    CScreenSprite::StartFastDraw();
    s.DrawTexture(0.1f, 0.1f, 0, 1.0f);
    s.DrawTexture(0.2f, 0.1f, 0, 1.0f);
    EXPECT_EQ(a->m_Activations, 1);
    s.DrawTexture(0.3f, 0.1f, 1, 1.0f);
    // Only the last material is remembered, so going back to the first one activates it again.
    s.DrawTexture(0.4f, 0.1f, 0, 1.0f);
    EXPECT_EQ(a->m_Activations, 2);
    EXPECT_EQ(b->m_Activations, 1);
    CScreenSprite::EndFastDraw();
    s.DrawTexture(0.4f, 0.1f, 0, 1.0f); // outside a batch: always
    EXPECT_EQ(a->m_Activations, 3);
    s.DrawTexture(0.4f, 0.1f, -1, 1.0f); // nothing
    EXPECT_EQ(a->m_Activations + b->m_Activations, 4);
}

TEST_F(ScreenSprite, EachDrawCountsOneCallAndTwoTriangles)
{
    CScreenSprite   s(1);
    CRenderCounter& counter = GameProfiling::BrenholtDrawCounter;
    // The counter is global, so it is reset here and again at the end.
    counter                 = CRenderCounter();
    Give(s, 0, nullptr, 8, 8);
    s.DrawTexture(0.1f, 0.1f, 0, 1.0f);
    CScreenSprite::StartFastDraw();
    s.DrawTexture(0.2f, 0.1f, 0, 1.0f);
    CScreenSprite::EndFastDraw();
    s.DrawTexture(0.3f, 0.1f, -1, 1.0f); // draws nothing
    EXPECT_EQ(counter.m_Used, 2);
    EXPECT_EQ(counter.m_Current, 4);
    // Clear moves the running triangle count into m_Last.
    counter.Clear();
    EXPECT_EQ(counter.m_Last, 4);
    counter = CRenderCounter();
}

TEST_F(ScreenSprite, PositionsAndScalesFromDataOffTheScreenOrNotNumbersDrawNothing)
{
    CScreenSprite   s(1);
    CRenderCounter& counter = GameProfiling::BrenholtDrawCounter;
    counter                 = CRenderCounter();
    Give(s, 0, nullptr, 8, 8);
    // One valid draw first, so that the count of 1 and the corner (320, 224) show below that the
    // bad cases changed neither.
    s.DrawTexture(0.5f, 0.5f, 0, 1.0f);
    const float huge = 1e10f, inf = INFINITY, nan = NAN;
    struct Case
    {
        float x, y, sx, sy;
    } cases[] = {
        {0.5f, huge, 1, 1},   {-huge, 0.5f, 1, 1},  {nan, 0.5f, 1, 1},  {0.5f, inf, 1, 1},
        {0.5f, 0.5f, inf, 1}, {0.5f, 0.5f, 1, nan}, {2.0f, 0.5f, 1, 1}, {0.5f, -0.1f, 1, 1},
    };
    for (const Case& c : cases)
        s.DrawTexture(CScreenSprite::TOP_LEFT, c.x, c.y, 0, 1.0f, c.sx, c.sy, 0);
    EXPECT_EQ(counter.m_Used, 1);
    EXPECT_EQ(s.m_DrawnX, 320);
    EXPECT_EQ(s.m_DrawnY, 224);

    // Partly on the screen, however far the corner: drawn from a clamped corner.
    s.DrawTexture(CScreenSprite::TOP_LEFT, 0.5f, -huge / 8, 0, 1.0f, 1.0f, huge * 100, 0);
    EXPECT_EQ(counter.m_Used, 2);
    EXPECT_EQ(s.m_DrawnX, 320);
    EXPECT_LT(s.m_DrawnY, 0);
    counter = CRenderCounter();
}

TEST_F(ScreenSprite, AlphaIsClampedIntoTheColourByte)
{
    const struct
    {
        float alpha;
        u8    want;
    } cases[] = {{0.5f, 127}, {1.0f, 255}, {0.0f, 0}, {1.5f, 255}, {-0.5f, 0}, {NAN, 0}};
    // Scaling by 255 drops the fraction, so 0.5 gives 127 from 127.5. A NaN must end up as 0,
    // since converting it to an integer is undefined.
    for (auto c : cases)
        EXPECT_EQ(CScreenSprite::AlphaByte(c.alpha), c.want) << c.alpha;
}

TEST_F(ScreenSprite, LoadingChecksItsSlotAndWarnsOfAnEmptyImage)
{
    CScreenSprite s(2);
    // Slots 2 and -1 lie outside a sprite of two, so loading fails before the image is looked at
    // and prints nothing.
    EXPECT_FALSE(s.Load(2, "$/Data/Textures/Nothing.bmp"));
    EXPECT_FALSE(s.Load(-1, "$/Data/Textures/Nothing.bmp"));
    EXPECT_EQ(s_SpritePrinted, "");
    EXPECT_FALSE(s.Load(0, "$/Data/Textures/Nothing.bmp"));
    EXPECT_NE(s_SpritePrinted.find("0-sized texture: $/Data/Textures/Nothing.bmp"), std::string::npos)
        << s_SpritePrinted;
    // The failed load leaves the slot without a material, and drawing such a slot does nothing.
    EXPECT_EQ(s.m_Textures[0].m_Material, -1);
}

TEST_F(ScreenSprite, TheTexelsLandOnTheirPixels)
{
    const color   texel(200, 100, 40, 128);
    CSolid        t(64, 32, texel);
    CScreenSprite s(1);
    Give(s, 0, &t.b, 64, 32);
    s.m_TextureIndex = 0;
    s.m_HotPoint     = CScreenSprite::CENTER;
    s.SetPosition(0.5f, 0.5f);
    // Read before the page flip, so that Pixel looks at the buffer the sprite was drawn into.
    const int drawn = PS2FRAMEBUFF_GetOddEven();
    s.Render();
    // The frame has to be ended and flipped before its pixels are read. Render mode is begun again
    // because TearDown ends it.
    ENG_EndRenderMode();
    ENG_PageFlip();
    ENG_BeginRenderMode();
    // The GS modulates by the vertex colour (127/128) and blends by alpha
    // over the cleared frame: within a few steps of the texel.
    auto near = [&](int x, int y)
    {
        // Red is in the lowest byte, then green and blue. Modulating and blending can only darken,
        // so each channel may be 0 to 5 below the texel but never above it.
        const unsigned p    = Pixel(drawn, x, y);
        const int      d[3] = {int(p & 0xFF) - texel.r, int(p >> 8 & 0xFF) - texel.g, int(p >> 16 & 0xFF) - texel.b};
        return d[0] <= 0 && d[0] > -6 && d[1] <= 0 && d[1] > -6 && d[2] <= 0 && d[2] > -6;
    };
    // Centred on (320, 224), the sprite covers x 288 to 351 and y 208 to 239. The steps of 31 and
    // 21 hit the first and last row and column exactly, and the four points after the loop lie one
    // pixel outside each edge.
    for (int y = 208; y < 240; y += 31)
        for (int x = 288; x < 352; x += 21)
            EXPECT_TRUE(near(x, y)) << x << "," << y << ": " << std::hex << Pixel(drawn, x, y);
    EXPECT_FALSE(near(287, 220));
    EXPECT_FALSE(near(352, 220));
    EXPECT_FALSE(near(300, 207));
    EXPECT_FALSE(near(300, 240));
}
