/*
 * Tests the DRAW_ layer at two levels: the packets it writes to the display list, and the pixels
 * that result after a page flip. The fixture opens render mode; Written sets the mode word, runs
 * one drawing call and returns its packet for decoding, while Show ends the frame so that the
 * buffer just drawn can be read. The mode word decides between 2D and 3D, texture, clipping,
 * lighting, blending and the Z test, and with them the layout of the vertex records. Clipping
 * tests replace the transform matrices with simple ones, so that expected positions can be worked
 * out by hand.
 */
#include "EngineFixture.h"
#include "base/x_bitmap.h"
#include "base/x_memory.h"
#include "engine/gfx/E_States.h"
#include "engine/gfx/PS2_Draw.h"
#include "engine/gfx/PS2_DrawState.h"
#include "engine/gfx/PS2_VRAM.h"
#include "engine/gfx/RenderState.h"
#include "engine/gfx/SMEM.h"

#include <algorithm>
#include <cstring>

namespace
{
typedef x_bitmap B;

// Each setting has its own hex digit: the two words differ only in the third digit from the right,
// 5 without texture and 3 with it. Tests change a setting by subtracting its OFF value and adding
// its ON value, which works only while the word holds OFF.
const u32 MODE_2D_FLAT    = 0x5555533; // 2D, untextured, opaque, no Z, no clip, unlit
const u32 MODE_2D_TEXTURE = 0x5555333;

// One 48-byte packet header and the records behind it.
struct Packet
{
    const u8*  p;
    u16        Qwc() const { return *(const u16*)p; }
    // The DIRECT code is the last word of the second quadword, right before the GIF tag at byte
    // 32.
    u32        Direct() const { return *(const u32*)(p + 28); }
    u64        Tag() const { return *(const u64*)(p + 32); }
    u32        Nloop() const { return (u32)(Tag() & 0x7FFF); }
    // In a GIF tag NLOOP takes bits 0-14 and PRIM the 11 bits from 47 up. PRIM adds up flags: 3
    // triangle list, 4 triangle strip, 8 shading per vertex, 16 texture, 64 blending.
    u32        Prim() const { return (u32)(Tag() >> 47) & 0x7FF; }
    bool       Abe() const { return (Prim() & 0x40) != 0; }
    // The stride is in bytes, 32 or 48, while the result is indexed in 32-bit words.
    const s32* Record(int i, int stride) const { return (const s32*)(p + 48 + i * stride); }
};

class Draw : public ActiveEngine
{
protected:
    void SetUp() override
    {
        ActiveEngine::SetUp();
        // Taken before the flip, this is the buffer that the coming frame draws into and that At
        // reads later.
        drawn = PS2FRAMEBUFF_GetOddEven();
        ENG_BeginRenderMode();
        DRAW_SetL2W(nullptr, nullptr);
    }
    void TearDown() override
    {
        ENG_EndRenderMode();
        ActiveEngine::TearDown();
    }
    // Everything drawn so far goes to the GS; the frame buffer then holds it.
    void Show()
    {
        // The member drawn keeps naming the buffer of the frame just ended. A test that calls Show
        // again must fetch the new index first.
        ENG_EndRenderMode();
        ENG_PageFlip();
        ENG_BeginRenderMode();
    }
    // The packet the next call writes.
    template <typename F> Packet Written(F f)
    {
        // Set before the cursor is noted, so anything the mode change puts in the list is not
        // taken for the call's packet.
        DRAW_SetMode(mode);
        u8* before = DList.m_Cursor;
        f();
        // An unmoved cursor means that the call wrote nothing, which is returned as a null packet.
        return Packet{before == DList.m_Cursor ? nullptr : (const u8*)DList.m_LastTag};
    }
    unsigned At(int x, int y) { return Pixel(drawn, x, y); }

    int drawn = 0;
    u32 mode  = MODE_2D_FLAT;
};

unsigned Abgr(u32 r, u32 g, u32 b, u32 a) { return r | g << 8 | b << 16 | a << 24; }
} // namespace

TEST_F(Draw, HeadersAndTwoDimensionalPositions)
{
    EXPECT_EQ(s_DrawMode, 0x5535535u); // as DRAW_Init leaves it
    const color w(255, 255, 255, 255);
    Packet      r = Written([&] { DRAW_Rectangle(10.3f, 20.0f, 0.25f, 5.0f, 4.0f, w, w, w, w); });
    // Two header quadwords and four records of two make 10. DIRECT counts 9, the GIF tag and the
    // records.
    EXPECT_EQ(r.Qwc(), 10);
    EXPECT_EQ(r.p[3], 0x10);
    EXPECT_EQ(r.Direct(), 0x50000009u);
    EXPECT_EQ(r.Nloop(), 4u);
    EXPECT_EQ(r.Prim(), 12u);
    EXPECT_EQ(r.Record(0, 32)[0], 127);         // halved
    // 27648 is 1728 * 16 and 29184 is 1824 * 16: the 640 x 448 picture is centred on 2048 in GS
    // space.
    EXPECT_EQ(r.Record(0, 32)[4], 165 + 27648); // 16 * 10.3 + 0.5, truncated
    EXPECT_EQ(r.Record(0, 32)[6], 65536);       // always depth 1.0
    EXPECT_EQ(r.Record(3, 32)[5], 16 * 24 + 29184);

    const vector3 origin[3] = {vector3(0, 0, 0), vector3(0, 0, 0), vector3(0, 0, 0)};
    const color   cols[3]   = {w, w, w};
    Packet        t         = Written([&] { DRAW_2DTriangles(3, origin, cols, nullptr, nullptr, 1); });
    // Triangles scale red, green and blue by two thirds, 255 to 170, and halve the alpha.
    // Rectangles halve all four channels.
    EXPECT_EQ(t.Record(0, 32)[0], 170);
    EXPECT_EQ(t.Record(0, 32)[3], 127);
    EXPECT_EQ(t.Record(0, 32)[4], 27648);
    EXPECT_EQ(t.Record(0, 32)[5], 29184);
    EXPECT_EQ(t.Record(0, 32)[6], 0);
    EXPECT_EQ(t.Record(0, 32)[7], 16);
    Packet l = Written([&] { DRAW_Lines(2, origin, nullptr); });
    // 28672 - 27648 = 1024, which is 64 pixels in sixteenths: 2D lines have their own x offset.
    EXPECT_EQ(l.Record(0, 32)[4], 28672);
    EXPECT_EQ(l.Record(0, 32)[0], 127); // grey without colours

    // Alpha on marks every header; the engine's flag only triangle headers.
    mode = MODE_2D_FLAT - DRAW_ALPHA_OFF + DRAW_ALPHA_ON;
    EXPECT_TRUE(Written([&] { DRAW_Lines(2, origin, nullptr); }).Abe());
    EXPECT_TRUE(Written([&] { DRAW_Rectangle(0, 0, 0, 1, 1, w, w, w, w); }).Abe());
    mode = MODE_2D_FLAT;
    ENG_SetAlphaBlendEnable(1);
    EXPECT_TRUE(Written([&] { DRAW_2DTriangles(3, origin, cols, nullptr, nullptr, 1); }).Abe());
    EXPECT_FALSE(Written([&] { DRAW_Lines(2, origin, nullptr); }).Abe());
    EXPECT_FALSE(Written([&] { DRAW_Rectangle(0, 0, 0, 1, 1, w, w, w, w); }).Abe());
    ENG_SetAlphaBlendEnable(0);
}

TEST_F(Draw, ModeWordSetsRenderStatesUnlessLocked)
{
    DRAW_SetMode(MODE_2D_FLAT - DRAW_ALPHA_OFF + DRAW_ALPHA_ON);
    EXPECT_EQ(g_PS2_ContextSettings[PS2_CS_BLEND_B].context[0].value, 1); // destination colour
    EXPECT_EQ(g_PS2_ContextSettings[PS2_CS_ZWRITE_ENABLE].context[0].value, 0);
    EXPECT_EQ(g_PS2_ContextSettings[PS2_CS_ZTEST_ENABLE].context[0].value, 0);
    DRAW_SetMode(0x5535535);
    EXPECT_EQ(g_PS2_ContextSettings[PS2_CS_BLEND_B].context[0].value, 2); // zero
    EXPECT_EQ(g_PS2_ContextSettings[PS2_CS_BLEND_C].context[0].value, 2); // fixed alpha
    EXPECT_EQ(g_PS2_ContextSettings[PS2_CS_ZWRITE_ENABLE].context[0].value, 1);
    EXPECT_EQ(g_PS2_ContextSettings[PS2_CS_ZTEST_ENABLE].context[0].value, 1);
    RenderState::Lock(RenderState::BlendB);
    DRAW_SetMode(MODE_2D_FLAT - DRAW_ALPHA_OFF + DRAW_ALPHA_ON);
    // The mode word asks for 1 here, but the locked state keeps 2. It is unlocked at once so that
    // later mode changes work again.
    EXPECT_EQ(g_PS2_ContextSettings[PS2_CS_BLEND_B].context[0].value, 2);
    RenderState::Unlock(RenderState::BlendB);
}

TEST_F(Draw, FlatPrimitivesReachTheFrameBuffer)
{
    DRAW_SetMode(MODE_2D_FLAT);
    const color red(255, 0, 0, 255), blue(0, 0, 255, 255);
    DRAW_Rectangle(10, 10, 0, 20, 10, red, red, red, red);
    const vector3 tri[3]  = {vector3(100, 100, 0), vector3(140, 100, 0), vector3(100, 140, 0)};
    const color   tcol[3] = {blue, blue, blue};
    DRAW_2DTriangles(3, tri, tcol, nullptr, nullptr, 1);
    const vector3 line[2] = {vector3(10, 200, 0), vector3(60, 200, 0)};
    const color   lcol[2] = {red, red};
    DRAW_Lines(2, line, lcol);
    // Gouraud rectangle: a colour per corner.
    DRAW_Rectangle(300, 300, 0, 64, 2, color(0, 0, 0, 255), color(0, 0, 0, 255), color(254, 0, 0, 255),
                   color(254, 0, 0, 255));
    Show();
    EXPECT_EQ(At(10, 10), Abgr(127, 0, 0, 127));
    // The rectangle covers x 10 to 29 and y 10 to 19; column 30 is already outside.
    EXPECT_EQ(At(29, 19), Abgr(127, 0, 0, 127));
    EXPECT_EQ(At(30, 10) & 0xFFFFFF, 0u);
    EXPECT_EQ(At(105, 105), Abgr(0, 0, 170, 127));
    EXPECT_EQ(At(139, 139) & 0xFFFFFF, 0u);
    // 2D lines sit 64 pixels to the right of the other 2D primitives.
    EXPECT_EQ(At(74 + 20, 200), Abgr(170, 0, 0, 127));
    EXPECT_EQ(At(10, 200) & 0xFFFFFF, 0u);
    EXPECT_LT(At(301, 300) & 0xFF, At(362, 300) & 0xFF);
    EXPECT_NEAR((int)(At(332, 300) & 0xFF), 63, 3);
}

TEST_F(Draw, ThreeDimensionalTrianglesLitAndUnlit)
{
    // The view looks down +z from the origin; a triangle round the view axis.
    const vector3 pos[3] = {vector3(-5, -5, 20), vector3(5, -5, 20), vector3(0, 5, 20)};
    const color   c[3]   = {color(255, 255, 255, 255), color(255, 255, 255, 255), color(255, 255, 255, 255)};
    const vector3 up[3]  = {vector3(0, 1, 0), vector3(0, 1, 0), vector3(0, 1, 0)};
    for (u32 clip : {DRAW_CLIP_OFF, DRAW_CLIP_ON})
    {
        mode     = 0x5535535 - DRAW_CLIP_OFF + clip;
        Packet p = Written([&] { DRAW_Triangles(3, pos, c, nullptr, nullptr); });
        ASSERT_NE(p.p, nullptr);
        EXPECT_EQ(p.Nloop(), 3u);
        EXPECT_EQ(p.Prim(), 11u);
        // With clipping on, a record has one quadword more, in front of the colour, so the colour
        // starts four words later.
        const int  stride = clip == DRAW_CLIP_ON ? 48 : 32;
        const s32* rgba   = p.Record(0, stride) + (stride == 48 ? 4 : 0);
        EXPECT_EQ(rgba[0], 170);
    }
    // Full white lights and ambient: every lit channel saturates at 127, and a
    // converted 255 (170) modulated by it gives 168.
    s_LightColor.Zero();
    // Rows 0 to 2 hold the colours of the three lights and row 3 the ambient colour. In s_LightDir
    // it is the other way round: the column picks the light and the row the axis.
    for (int r = 0; r < 4; r++)
        for (int k = 0; k < 3; k++)
            s_LightColor.m[r][k] = 127.5f;
    mode     = 0x5535535 - DRAW_LIGHTING_OFF + DRAW_LIGHTING_ON;
    Packet p = Written([&] { DRAW_Triangles(3, pos, c, nullptr, up); });
    // 170 * 127 / 128 is 168.7, cut to 168.
    EXPECT_EQ(p.Record(0, 32)[0], 168);
    EXPECT_EQ(p.Record(0, 32)[3], 127);
    // A light behind the surface adds nothing: ambient only.
    s_LightColor.Zero();
    s_LightColor.m[3][0] = 40.0f;
    s_LightColor.m[0][0] = 100.0f;
    s_LightDir.Zero();
    s_LightDir.m[1][0] = -1.0f; // light 0 from below
    s32 lit[3];
    DRAW_LightNormal(vector3(0, 1, 0), lit);
    EXPECT_EQ(lit[0], 40);
    DRAW_LightNormal(vector3(0, -1, 0), lit);
    // Ambient 40 plus 100 from light 0 would be 140, which is clamped to 127. For the opposite
    // normal the dot product is negative and counts as zero, which leaves 40.
    EXPECT_EQ(lit[0], 127);

    // Setting the matrices again brings back the default lights in place of the values written
    // above; the lit triangles below depend on that.
    DRAW_SetL2W(nullptr, nullptr);
    mode = 0x5535535;
    DRAW_SetMode(mode);
    DRAW_Triangles(3, pos, c, nullptr, up);
    // A 3D line across the view, well above the triangle.
    const vector3 line[2] = {vector3(-20, 8, 20), vector3(20, 8, 20)};
    const color   lc[2]   = {color(0, 255, 0, 255), color(0, 255, 0, 255)};
    DRAW_Lines(2, line, lc);
    // Lit with the default lights: facing light 0 is brighter than facing away.
    const vector3 left[3]  = {vector3(-14, -5, 20), vector3(-10, -5, 20), vector3(-12, -1, 20)};
    const vector3 right[3] = {vector3(10, -5, 20), vector3(14, -5, 20), vector3(12, -1, 20)};
    const vector3 down[3]  = {vector3(0, -1, 0), vector3(0, -1, 0), vector3(0, -1, 0)};
    DRAW_SetMode(mode - DRAW_LIGHTING_OFF + DRAW_LIGHTING_ON);
    DRAW_Triangles(3, left, c, nullptr, up);
    DRAW_Triangles(3, right, c, nullptr, down);
    Show();
    EXPECT_EQ(At(320, 224) & 0xFFFFFF, Abgr(170, 170, 170, 0));
    EXPECT_EQ(At(5, 5) & 0xFFFFFF, 0u);
    int lineRow = -1;
    // The projected row of the line is not worked out here. The scan takes the first green pixel
    // in column 320 of the upper half, and the line is level, so column 100 must show it too.
    for (int y = 0; y < 224 && lineRow < 0; y++)
        if ((At(320, y) & 0xFFFFFF) == Abgr(0, 170, 0, 0))
            lineRow = y;
    EXPECT_GT(lineRow, 0);
    EXPECT_EQ(At(100, lineRow) & 0xFFFFFF, Abgr(0, 170, 0, 0));
    // x points to the left of the picture: the left triangle is on the right.
    int litUp = 0, litDown = 0;
    for (int x = 0; x < 640; x++)
    {
        unsigned v = At(x, 250) & 0xFF;
        if (v == 170)
            v = 0; // the unlit triangle; lit values stay below 170
        if (x < 320)
            litDown = std::max(litDown, (int)v);
        else
            litUp = std::max(litUp, (int)v);
    }
    EXPECT_GT(litUp, litDown);
    EXPECT_GT(litDown, 0);
}

TEST_F(Draw, LocalMatricesComeFromTheActiveView)
{
    matrix4 w2s;
    ENG_GetW2S(w2s);
    EXPECT_EQ(s_VertexL2S, w2s);
    matrix4 move;
    move.Identity();
    move.SetTranslation(vector3(1, 2, 3));
    DRAW_SetL2W(&move, nullptr);
    // Vectors are rows, so the local matrix stands on the left and is applied first.
    EXPECT_EQ(s_VertexL2S, move * w2s);
}

namespace
{
// A 32 x 32 checkerboard of 4 x 4 squares in a format, and the colours it holds.
struct Checker
{
    x_bitmap b;
    color    a = color(250, 20, 0, 128), c = color(0, 60, 200, 128);
    explicit Checker(int fmt)
    {
        const s32* row   = B::s_Format[fmt];
        const int  bpp   = row[B::FMT_COL_BPP];
        // The sizes run from 512 bytes at 4 bits per pixel to 4096 at 32 bits.
        const int  bytes = 32 * 32 * bpp / 8;
        void*      data  = x_fn_malloc(bytes, __FILE__, __LINE__);
        void*      clut  = nullptr;
        int        cb = 0, entries = 0;
        if (row[B::FMT_COL_PALETTED])
        {
            // 16 or 256 palette entries. The checker uses indices 3 and 12, which fit in 4 bits,
            // so both palette formats share the drawing code.
            entries = 1 << bpp;
            cb      = entries * 4;
            clut    = x_fn_malloc(cb, __FILE__, __LINE__);
            std::memset(clut, 0, cb);
        }
        b.SetupBitmap(fmt, 32, 32, 32, 32, 1, bytes, data, clut != nullptr, cb, clut, entries, 0);
        if (bpp == 8)
            b.m_Flags |= XBMP_CLUT_SWIZZLED; // the GS looks 8-bit palettes up in block order
        if (fmt == B::FMT_16_ABGR_1555)
        {
            // Five bits per channel drop the low three: 250 becomes 248, 20 becomes 16 and 60
            // becomes 56. The expected colours are stored in that rounded form.
            a = color(248, 16, 0, 128);
            c = color(0, 56, 200, 128);
        }
        // Selects this bitmap as the target. The palette and pixel calls below name no bitmap and
        // write to the one selected here.
        B::SetPixelFormat(b, b, 0, 0, 0);
        if (clut)
        {
            B::SetClutColor(3, a);
            B::SetClutColor(12, c);
        }
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 32; x++)
            {
                const bool first = ((x / 4) + (y / 4)) & 1;
                if (clut)
                    B::SetPixelIndex(x, y, first ? 3 : 12, 0);
                else
                    B::SetPixelColor(x, y, first ? a : c, 0);
            }
    }
    color At(int x, int y) const { return ((x / 4) + (y / 4)) & 1 ? a : c; }
};
} // namespace

TEST_F(Draw, TexturedSpritesDrawTheirTexture1To1)
{
    const int formats[] = {B::FMT_P4_ABGR_8888, B::FMT_P8_ABGR_8888, B::FMT_16_ABGR_1555, B::FMT_32_ABGR_8888};
    // Held by pointer so that a bitmap keeps its address when the vector grows; the texture calls
    // are given that address.
    std::vector<std::unique_ptr<Checker>> tex;
    int                                   x0 = 40;
    DRAW_SetMode(MODE_2D_TEXTURE);
    for (int f : formats)
    {
        tex.emplace_back(new Checker(f));
        VRAM_Register(tex.back()->b);
        DRAW_SetTexture(&tex.back()->b);
        // Bilinear filtering samples half a texel up and left of the
        // coordinate: shifted by that, every pixel takes exactly one texel.
        // White halves to 127, so the GS's modulate keeps 127/128.
        const f32 h = 0.5f / 32;
        DRAW_SpriteUV((f32)x0, 60, 0, 32, 32, h, h, 1 + h, 1 + h, color(255, 255, 255, 255));
        x0 += 50;
    }
    Show();
    x0 = 40;
    for (auto& t : tex)
    {
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 32; x++)
            {
                const color    s    = t->At(x, y);
                // White halves to 127 and the GS multiplies by 127 / 128, so 250 comes out as 248.
                const unsigned want = Abgr(s.r * 127 >> 7, s.g * 127 >> 7, s.b * 127 >> 7, s.a * 127 >> 7);
                // 16-bit alpha comes from TEXA, which nothing here sets.
                const unsigned mask = t->b.m_Format == B::FMT_16_ABGR_1555 ? 0xFFFFFF : 0xFFFFFFFF;
                ASSERT_EQ(At(x0 + x, 60 + y) & mask, want & mask)
                    << "format " << (int)t->b.m_Format << " at " << x << "," << y;
            }
        x0 += 50;
        // The textures stay registered until Show has drawn the frame, and each is removed before
        // its Checker is destroyed.
        VRAM_UnRegister(t->b);
    }
}

TEST_F(Draw, SpritesClipToThe2DArea)
{
    ENG_Set2DClipArea(100, 50, 300, 200);
    struct
    {
        f32 x, w, u0, u1;
        f32 wantX, wantW, wantU0, wantU1;
    } cases[] = {
        {90, 20, 0, 1, 100, 10, 0.5f, 1},  // left edge: uLeft moves halfway
        {90, 20, 1, 0, 100, 10, 1, 0.5f},  // reversed: uRight moves
        {290, 20, 0, 1, 290, 10, 0, 0.5f}, // right edge
        {150, 20, 0.25f, 0.75f, 150, 20, 0.25f, 0.75f},
    };
    for (auto c : cases)
    {
        // ClipSpriteCoords changes its arguments in place, so each case works on fresh copies. A
        // sprite from 90 to 110 loses 10 of its 20 pixels at the left edge 100, and the texture
        // coordinate there moves by the same half.
        f32 x = c.x, y = 60, w = c.w, h = 10, u0 = c.u0, v0 = 0, u1 = c.u1, v1 = 1;
        ASSERT_EQ(ClipSpriteCoords(x, y, w, h, u0, v0, u1, v1), 1);
        EXPECT_FLOAT_EQ(x, c.wantX);
        EXPECT_FLOAT_EQ(w, c.wantW);
        EXPECT_FLOAT_EQ(u0, c.wantU0);
        EXPECT_FLOAT_EQ(u1, c.wantU1);
    }
    f32 x = 400, y = 60, w = 20, h = 10, u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    EXPECT_EQ(ClipSpriteCoords(x, y, w, h, u0, v0, u1, v1), 0);
    // Width 0: dropped when clipping, drawn (degenerate) otherwise.
    mode = MODE_2D_TEXTURE - DRAW_CLIP_OFF + DRAW_CLIP_ON;
    EXPECT_EQ(Written([] { DRAW_SpriteUV(150, 60, 0, 0, 10, 0, 0, 1, 1, color(1, 2, 3, 4)); }).p, nullptr);
    mode     = MODE_2D_TEXTURE;
    Packet p = Written([] { DRAW_SpriteUV(150, 60, 0, 0, 10, 0, 0, 1, 1, color(1, 2, 3, 4)); });
    ASSERT_NE(p.p, nullptr);
    // Two header quadwords and four records of three. PRIM 20 is a textured strip, without shading
    // per vertex.
    EXPECT_EQ(p.Qwc(), 14);
    EXPECT_EQ(p.Prim(), 20u);
    EXPECT_EQ(p.Record(0, 48)[4], 0); // colour halved
    EXPECT_EQ(p.Record(0, 48)[7], 2);
    // 3D mode draws no sprites or rectangles.
    mode = 0x5535535;
    EXPECT_EQ(Written([] { DRAW_SpriteUV(150, 60, 0, 5, 10, 0, 0, 1, 1, color(1, 2, 3, 4)); }).p, nullptr);
    EXPECT_EQ(Written([] { DRAW_Rectangle(1, 1, 0, 5, 5, color(), color(), color(), color()); }).p, nullptr);
}

namespace
{
// Clip space is the local space (w = 1) and the screen is 100 GS pixels per
// clip unit around (2048, 2048).
void PlainClipSpace()
{
    // There is no perspective here: clip x = 1 lands on 2048 + 100 = 2148, and z passes through
    // unchanged.
    s_VertexL2C.Identity();
    s_VertexC2S.Identity();
    s_VertexC2S.m[0][0] = 100;
    s_VertexC2S.m[1][1] = 100;
    s_VertexC2S.m[3][0] = 2048;
    s_VertexC2S.m[3][1] = 2048;
}
} // namespace

TEST_F(Draw, TrianglesAreClippedAgainstEveryPlane)
{
    mode = 0x5535535 - DRAW_CLIP_OFF + DRAW_CLIP_ON;
    DRAW_SetMode(mode);
    PlainClipSpace();
    const color c[3] = {color(255, 0, 0, 255), color(0, 255, 0, 255), color(0, 0, 255, 255)};
    struct
    {
        const char* plane;
        vector3     out; // the vertex beyond the plane
        int         axis;
        f32         limit;
    } cases[] = {
        {"right", vector3(2, 0, 0), 0, 1},    {"left", vector3(-2, 0, 0), 0, -1}, {"top", vector3(0, 2, 0), 1, 1},
        {"bottom", vector3(0, -2, 0), 1, -1}, {"far", vector3(0, 0, 2), 2, 1},    {"near", vector3(0, 0, -2), 2, -1},
    };
    for (auto k : cases)
    {
        const vector3 base[2] = {vector3(-0.5f, -0.5f, 0.2f), vector3(0.5f, -0.25f, -0.2f)};
        const vector3 pos[3]  = {base[0], base[1], k.out};
        Packet        p       = Written([&] { DRAW_Triangles(3, pos, c, nullptr, nullptr); });
        // A quadrilateral remains: two triangles.
        ASSERT_EQ(p.Nloop(), 6u) << k.plane;
        EXPECT_EQ(p.Qwc(), (6 * 48 + 32) / 16);
        // The cursor must end right behind the last record, so no unused space is left between
        // this packet and the next.
        EXPECT_EQ((u8*)DList.m_Cursor, p.p + 48 + 6 * 48) << "space given back";
        for (int i = 0; i < 6; i++)
        {
            const s32* xyz = p.Record(i, 48) + 8;
            // Undoes the screen transform: x and y lose the four fraction bits, the 2048 offset
            // and the scale of 100, while z needs just the division by 16.
            const f32  v   = k.axis == 2 ? xyz[2] / 16.0f : (xyz[k.axis] / 16.0f - 2048) / 100;
            // Multiplying by the limit, 1 or -1, turns both sides into the same test against 1.
            EXPECT_LE(v * k.limit, 1.0001f) << k.plane;
        }
    }
    // Inside: unchanged; all beyond one plane: nothing, though the header stays.
    const vector3 inside[3] = {vector3(0, 0, 0), vector3(0.5f, 0, 0), vector3(0, 0.5f, 0)};
    EXPECT_EQ(Written([&] { DRAW_Triangles(3, inside, c, nullptr, nullptr); }).Nloop(), 3u);
    const vector3 beyond[3] = {vector3(2, 0, 0), vector3(3, 0, 0), vector3(2, 1, 0)};
    Packet        none      = Written([&] { DRAW_Triangles(3, beyond, c, nullptr, nullptr); });
    ASSERT_NE(none.p, nullptr);
    EXPECT_EQ(none.Nloop(), 0u);
    // Beyond every plane at once: at most seven triangles, none outside.
    const vector3 huge[3] = {vector3(-9, -9, -9), vector3(9, -3, 9), vector3(0, 9, 0.5f)};
    Packet        big     = Written([&] { DRAW_Triangles(3, huge, c, nullptr, nullptr); });
    // Each of the six planes can add at most one vertex to a convex polygon: 3 + 6 = 9 vertices,
    // which fan out into 7 triangles or 21 vertices.
    EXPECT_LE(big.Nloop(), 21u);
    EXPECT_GT(big.Nloop(), 0u);
    EXPECT_EQ((u8*)DList.m_Cursor, big.p + 48 + big.Nloop() * 48);
    for (u32 i = 0; i < big.Nloop(); i++)
        for (int a = 0; a < 2; a++)
            EXPECT_LE(std::abs(big.Record(i, 48)[8 + a] / 16.0f - 2048), 100.01f);
}

TEST_F(Draw, LinesAreClippedAndInterpolated)
{
    DRAW_SetMode(0x5535535);
    PlainClipSpace();
    vector4 a(0, 0, 0.5f, 1), b(0, 0, -3, 1);
    color   ca(200, 100, 0, 50), cb(0, 0, 100, 50);
    ASSERT_EQ(ClipLineSegment(a, b, ca, cb), 1);
    EXPECT_FLOAT_EQ(b.z, -1.0f);
    // The segment runs from z = 0.5 to -3 and meets the near plane z = -w at 1.5 of its 3.5
    // length. The end colour is blended by that share: red 200 - 85.7 gives 114, and blue gives
    // 42.
    const f32 t = 1.5f / 3.5f;
    EXPECT_EQ(cb.r, (u8)(s32)(200 - t * 200));
    EXPECT_EQ(cb.b, (u8)(s32)(t * 100));
    EXPECT_EQ(ca, color(200, 100, 0, 50));
    vector4 f0(0, 0, 2, 1), f1(0.5f, 0, 3, 1);
    // Both ends lie beyond the far plane, z greater than w, so nothing remains to draw.
    EXPECT_EQ(ClipLineSegment(f0, f1, ca, cb), 0);

    // 3D: five vertices give two segments; 2D sends all five.
    const vector3 five[5] = {vector3(0, 0, 0), vector3(0.5f, 0, 0), vector3(0, 0.5f, 0), vector3(0, 0, 0.5f),
                             vector3(0.1f, 0.1f, 0)};
    mode                  = 0x5535535;
    Packet l3             = Written([&] { DRAW_Lines(5, five, nullptr); });
    // 3D lines take the vertices in pairs, so the fifth is left out.
    EXPECT_EQ(l3.Nloop(), 4u);
    EXPECT_EQ(l3.Record(0, 32)[0], 127); // no colours: grey
    mode = MODE_2D_FLAT;
    EXPECT_EQ(Written([&] { DRAW_Lines(5, five, nullptr); }).Nloop(), 5u);
}

TEST_F(Draw, TwoDimensionalTrianglesChooseTheirBuilder)
{
    const vector3 pos[3] = {vector3(0, 0, 0), vector3(8, 0, 0), vector3(0, 8, 0)};
    const vector2 uv[3]  = {vector2(0, 0), vector2(1, 0), vector2(0, 1)};
    const color   c[3]   = {color(3, 6, 9, 12), color(3, 6, 9, 12), color(3, 6, 9, 12)};
    mode                 = MODE_2D_TEXTURE;
    // Texture mode needs texture coordinates, and flat mode needs colours. Without them the call
    // returns before it writes a packet.
    EXPECT_EQ(Written([&] { DRAW_2DTriangles(3, pos, nullptr, nullptr, nullptr, 0); }).p, nullptr);
    Packet t = Written([&] { DRAW_2DTriangles(3, pos, nullptr, uv, nullptr, 0); });
    EXPECT_EQ(t.Prim(), 19u);
    EXPECT_EQ(t.Qwc(), (3 * 32 + 32) / 16);
    Packet tc = Written([&] { DRAW_Triangles(3, pos, c, uv, nullptr); }); // 2D mode: same path
    // 19 is a textured triangle list; colours add 8 for shading per vertex and make the records 48
    // bytes long.
    EXPECT_EQ(tc.Prim(), 27u);
    EXPECT_EQ(tc.Record(0, 48)[4], 2);
    EXPECT_EQ(tc.Record(0, 48)[7], 6);
    mode = MODE_2D_FLAT;
    EXPECT_EQ(Written([&] { DRAW_Triangles(3, pos, nullptr, uv, nullptr); }).p, nullptr);
}

TEST_F(Draw, FullScratchMemoryStillDraws)
{
    // Take every byte of scratch memory.
    while (SMEM_StackAlloc(4096))
    {
    }
    // The large blocks can leave a remainder, which these small ones use up, so the drawing calls
    // cannot get any scratch memory.
    while (SMEM_StackAlloc(32))
    {
    }
    ASSERT_EQ(SMEM_StackAlloc(32), nullptr);
    DRAW_SetMode(MODE_2D_FLAT);
    std::vector<vector3> pos;
    std::vector<color>   col;
    // 100 triangles in a 10 x 10 grid, 20 pixels apart. The last one starts at (180, 180), so the
    // pixel read at (182, 182) shows that the whole batch was drawn.
    for (int i = 0; i < 300; i++)
    {
        const f32 x = (f32)(i / 3 % 10) * 20, y = (f32)(i / 30) * 20;
        pos.push_back(vector3(x + (i % 3 == 1 ? 16 : 0), y + (i % 3 == 2 ? 16 : 0), 0));
        col.push_back(color(0, 255, 0, 255));
    }
    DRAW_2DTriangles(300, pos.data(), col.data(), nullptr, nullptr, 0);
    DRAW_SetMode(0x5535535);
    PlainClipSpace();
    const vector3 seg[2] = {vector3(0, 0, 0), vector3(0.5f, 0, 0)};
    const color   sc[2]  = {color(255, 0, 0, 255), color(255, 0, 0, 255)};
    Packet        l      = Written([&] { DRAW_Lines(2, seg, sc); });
    EXPECT_EQ(l.Nloop(), 2u);
    EXPECT_EQ(l.Record(0, 32)[0], 170);
    Show();
    EXPECT_EQ(At(2, 2), Abgr(0, 170, 0, 127));
    EXPECT_EQ(At(182, 182), Abgr(0, 170, 0, 127));
}

TEST_F(Draw, BlendingAndTheZTestInPixels)
{
    // Rectangles halve the alpha, 128 to 64, and the GS counts 128 as 1.0. The blend is therefore
    // half and half: 127 / 2 is about 63 for both red and blue.
    const color blue(0, 0, 255, 255), red(255, 0, 0, 128);
    DRAW_SetMode(MODE_2D_FLAT);
    DRAW_Rectangle(0, 0, 0, 40, 40, blue, blue, blue, blue);
    DRAW_SetMode(MODE_2D_FLAT - DRAW_ALPHA_OFF + DRAW_ALPHA_ON);
    DRAW_Rectangle(10, 10, 0, 10, 10, red, red, red, red);

    // Z buffer on: the farther triangle drawn second stays hidden.
    auto tri = [](f32 x, f32 z, color c)
    {
        const vector3 p[3]  = {vector3(x, 100, z), vector3(x + 40, 100, z), vector3(x, 140, z)};
        const color   cc[3] = {c, c, c};
        DRAW_2DTriangles(3, p, cc, nullptr, nullptr, 0);
    };
    DRAW_SetMode(MODE_2D_FLAT - DRAW_ZBUFFER_OFF + DRAW_ZBUFFER_ON);
    // A larger z is nearer. With the Z buffer on, the green triangle at 0.5 hides the red one at
    // 0.25; at x = 200 the test is off and the later red one wins.
    tri(100, 0.5f, color(0, 255, 0, 255));
    tri(100, 0.25f, color(255, 0, 0, 255));
    DRAW_SetMode(MODE_2D_FLAT);
    tri(200, 0.5f, color(0, 255, 0, 255));
    tri(200, 0.25f, color(255, 0, 0, 255));
    Show();
    const unsigned mixed = At(15, 15);
    EXPECT_NEAR((int)(mixed & 0xFF), 63, 1);
    EXPECT_NEAR((int)(mixed >> 16 & 0xFF), 63, 1);
    EXPECT_EQ(At(5, 5), Abgr(0, 0, 127, 127));
    EXPECT_EQ(At(105, 105) & 0xFFFFFF, Abgr(0, 170, 0, 0));
    EXPECT_EQ(At(205, 105) & 0xFFFFFF, Abgr(170, 0, 0, 0));
}

TEST_F(Draw, TexturedTrianglesIn3D)
{
    x_bitmap tex;
    void*    data = x_fn_malloc(32 * 32 * 4, __FILE__, __LINE__);
    tex.SetupBitmap(B::FMT_32_ABGR_8888, 32, 32, 32, 32, 1, 32 * 32 * 4, data, 0, 0, nullptr, 0, 0);
    B::SetPixelFormat(tex, tex, 0, 0, 0);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++)
            B::SetPixelColor(x, y, color(200, 100, 50, 128), 0);
    VRAM_Register(tex);
    const vector3 pos[3] = {vector3(-5, -5, 20), vector3(5, -5, 20), vector3(0, 5, 20)};
    const vector2 uv[3]  = {vector2(0, 0), vector2(1, 0), vector2(0.5f, 1)};
    for (u32 clip : {DRAW_CLIP_OFF, DRAW_CLIP_ON})
    {
        DRAW_SetMode(0x5535535 - DRAW_TEXTURE_OFF + DRAW_TEXTURE_ON - DRAW_CLIP_OFF + clip);
        DRAW_SetTexture(&tex);
        DRAW_Triangles(3, pos, nullptr, uv, nullptr);
        // Each pass needs its own frame, since both triangles cover the same pixels and the second
        // would hide the first.
        Show();
        // Grey 127 modulates the texture.
        EXPECT_EQ(At(320, 224), Abgr(200 * 127 >> 7, 100 * 127 >> 7, 50 * 127 >> 7, 128 * 127 >> 7)) << clip;
        // The flip changed the buffer being drawn, so the next pass must look up the new one
        // before reading pixels.
        drawn = PS2FRAMEBUFF_GetOddEven();
    }
    VRAM_UnRegister(tex);
}
