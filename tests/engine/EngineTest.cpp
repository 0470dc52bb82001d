/*
 * Checks the engine from activation to page flip by running frames on the host models and reading
 * back lists, registers, frame buffers and the composed picture. A frame's draw calls append to
 * the display and GIF lists between begin and end of render mode, and the flip then swaps the
 * buffers and sends what was written. Tests that look at the picture therefore run one more empty
 * frame and compose before reading. Others skip the flip's path: they send a list by hand under a
 * register trace, or write pixels straight into GS memory.
 */
#include "../host/GifRecorder.h"
#include "EngineFixture.h"
#include "base/x_memory.h"
#include "base/x_time.h"
#include "engine/gfx/DMAMAN.h"
#include "engine/gfx/E_States.h"
#include "engine/gfx/PS2_GsPacket.h"
#include "engine/gfx/PS2_MicroCode.h"
#include "engine/gfx/RenderState.h"
#include "engine/gfx/SMEM.h"
#include "host/picture.h"

namespace
{
unsigned Rgb(unsigned pixel) { return pixel & 0xFFFFFF; }
// Reads the picture made by the last HOST_GsComposePicture, so compose first. Red is in the high
// byte here, while Pixel returns it in the low byte.
unsigned Shown(int x, int y) { return HOST_GsPicturePixel((unsigned)x, (unsigned)y); }

class Engine : public ActiveEngine
{
protected:
    // One game frame: a render pass running DRAW, then the flip.
    template <typename F> void Frame(F draw)
    {
        // The order matters: drawing belongs inside render mode, and the flip has to come after it
        // ends, since it hands the finished lists over.
        ENG_BeginRenderMode();
        draw();
        ENG_EndRenderMode();
        ENG_PageFlip();
    }
    // Advances the double buffer by one, which brings the previously drawn buffer onto the
    // display.
    void EmptyFrame()
    {
        Frame([] {});
    }
};
} // namespace

TEST_F(Engine, ActivationSetsTheEngineUp)
{
    // SetUp has already activated the engine, so it is shut down first. The values planted next
    // then show what a new activation resets.
    ENG_Deactivate();
    g_PS2_ContextSettings[PS2_CS_BLEND_FIX].context[1] = {1, 5, 1};
    // A microcode left active by an earlier run, whose upload a restarted
    // console no longer holds.
    s_MCodeActive = 0;
    // The width passed is 320, yet the resolution, clip area and render target below all come out
    // 640 wide.
    ENG_Activate(320, 448, 1, 100);
    EXPECT_EQ(s_MCodeActive, -1);

    int w, h;
    ENG_GetResolution(w, h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 448);
    EXPECT_EQ(ENG_GetRenderMode(), 0);
    int l, t, r, b;
    ENG_Get2DClipArea(l, t, r, b);
    EXPECT_EQ(r, 639);
    EXPECT_EQ(b, 447);
    // The table was cleared, then filled by the installed render states.
    EXPECT_EQ(g_PS2_ContextSettings[PS2_CS_BLEND_FIX].context[1].value, 0);
    EXPECT_EQ(g_PS2_ContextSettings[PS2_CS_BLEND_FIX].context[0].value, 128);
    EXPECT_EQ(g_PS2_ContextSettings[PS2_CS_ZTEST_METHOD].context[0].value, 2);
    EXPECT_EQ(DList.m_Size, 0xE0000);
    EXPECT_EQ(GifList.m_Size, 0x40000);
    EXPECT_TRUE(DMAMAN_AreTasksFinished());
    EXPECT_EQ(ENG_GetRenderTarget()->m_Width, 640);
    EXPECT_EQ(ENG_GetRenderTarget()->m_Format, x_bitmap::FMT_P8_ABGR_8888);
    // Scratch memory of 100 bytes: 112 per section.
    EXPECT_EQ(SMEM_StackPushMarker(), 112);
    // Balances the marker pushed by the check above, leaving the scratch stack as activation set
    // it up.
    SMEM_StackPopToMarker();

    // The default lighting: directions in columns, colours in rows, ambient last.
    matrix4 dir, col;
    ENG_GetLightDirAndColor(dir, col);
    EXPECT_EQ(dir.m[1][0], 1.0f);
    EXPECT_EQ(dir.m[0][1], 1.0f);
    EXPECT_EQ(dir.m[2][2], 1.0f);
    EXPECT_EQ(dir.m[3][3], 1.0f);
    EXPECT_EQ(col.m[0][0], 128.0f);
    EXPECT_EQ(col.m[1][1], 128.0f);
    EXPECT_EQ(col.m[2][2], 128.0f);
    EXPECT_EQ(col.m[3][0], 32.0f);
    EXPECT_EQ(col.m[3][3], 255.0f);

    ENG_Deactivate();
    EXPECT_EQ(DList.m_Block, nullptr);
    EXPECT_EQ(GifList.m_Cursor, nullptr);
    // TearDown deactivates the engine again, so it is handed back one activated with the fixture's
    // settings.
    ENG_Activate(640, 448, 1, 0x20000);
}

TEST_F(Engine, FlipShowsTheOtherBufferAndSwitchesTheLists)
{
    const int odd    = PS2FRAMEBUFF_GetOddEven();
    u8*       first  = DList.m_CurrentHalf;
    const int frames = ENG_GetPageFlipCount();
    EmptyFrame();
    EXPECT_EQ(PS2FRAMEBUFF_GetOddEven(), 1 - odd);
    EXPECT_EQ(ENG_GetPageFlipCount(), frames + 1);
    EXPECT_EQ(HOST_FrameNumber(), 1);
    EXPECT_NE(DList.m_CurrentHalf, first);
    // The low nine bits of DISPFB2 are the base page of the displayed buffer. Buffer 1 starts at
    // page 140 because 640 x 448 at 32 bits takes 10 x 14 pages of 64 x 32 pixels.
    EXPECT_EQ(HOST_GsPrivRegs().dispfb2 & 0x1FF, odd ? 0u : 140u);
    EmptyFrame();
    EXPECT_EQ(DList.m_CurrentHalf, first);
    // Fewer than seven flips: the rate reads a million.
    EXPECT_EQ(ENG_GetFPS(), 1000000.0f);
    // Two flips have passed, and eight more take the count beyond the seven the rate needs. The
    // fixed time step makes the result a steady 60.
    for (int i = 0; i < 8; ++i)
        EmptyFrame();
    EXPECT_NEAR(ENG_GetFPS(), 60.0f, 0.01f);
}

TEST_F(Engine, ClearsAndFillsReachTheShownPictureAtHalfIntensity)
{
    // The right and bottom edges are inclusive, so the area is 100 x 100 pixels. The checks below
    // probe two opposite corners, then one pixel outside on each of the four sides.
    ENG_Set2DClipArea(100, 50, 199, 149);
    const int drawn = PS2FRAMEBUFF_GetOddEven();
    Frame([] { ENG_FillScreenArea(ENG_AREA_2D_CLIP, color(200, 100, 50, 255)); });
    // The frame's lists were sent after the flip into the buffer not shown.
    EXPECT_EQ(Pixel(drawn, 100, 50), 0x7F193264u);
    // The fill halves the channels: 200, 100, 50, 255 become 100, 50, 25, 127, which is 0x7F193264
    // with alpha on top and red lowest.
    EXPECT_EQ(Pixel(drawn, 199, 149), 0x7F193264u);
    EXPECT_EQ(Rgb(Pixel(drawn, 99, 50)), 0u);
    EXPECT_EQ(Rgb(Pixel(drawn, 200, 100)), 0u);
    EXPECT_EQ(Rgb(Pixel(drawn, 150, 150)), 0u);
    EXPECT_EQ(Rgb(Pixel(drawn, 150, 49)), 0u);

    EmptyFrame();
    HOST_GsComposePicture();
    EXPECT_EQ(Shown(150, 100), 0x643219u);
    EXPECT_EQ(Shown(300, 300), 0u);

    // The whole screen, cleared white: every channel at 127.
    Frame([] { PS2FRAMEBUFF_ClearScreen(color(255, 255, 255, 255), 0); });
    EmptyFrame();
    HOST_GsComposePicture();
    EXPECT_EQ(Shown(0, 0), 0x7F7F7Fu);
    EXPECT_EQ(Shown(639, 447), 0x7F7F7Fu);
    // After the second flip the cleared buffer is the current one, and its alpha was halved to
    // 0x7F like the colours.
    EXPECT_EQ(Pixel(PS2FRAMEBUFF_GetOddEven(), 320, 200), 0x7F7F7F7Fu);
}

TEST_F(Engine, FillRegionCoversItsRectangleAndAlphaOnlyKeepsColour)
{
    const int drawn = PS2FRAMEBUFF_GetOddEven();
    Frame(
        []
        {
            // Right and bottom are exclusive here, unlike the 2D clip area: x runs from 5 to 69
            // and y from 10 to 19. Green 200 is halved to 0x64.
            PS2FRAMEBUFF_FillRegion(color(0, 200, 0, 255), 5, 10, 70, 20, 0, 0);
            // Alpha 0x10 arrives unchanged though the fill halves channels.
            PS2_ClearRenderTargetAlpha(0x10, 0);
        });
    EXPECT_EQ(Pixel(drawn, 5, 10), 0x10006400u);
    EXPECT_EQ(Pixel(drawn, 69, 19), 0x10006400u);
    // Outside the rectangle the alpha clear still applies, as it covers the whole target and
    // leaves the colour bits at zero.
    EXPECT_EQ(Pixel(drawn, 70, 10), 0x10000000u);
    EXPECT_EQ(Pixel(drawn, 4, 10), 0x10000000u);
    EXPECT_EQ(Pixel(drawn, 5, 20), 0x10000000u);
    EXPECT_EQ(Pixel(drawn, 639, 447), 0x10000000u);
}

TEST_F(Engine, FillPacketsHaveTheStripCount)
{
    struct Case
    {
        int x0, x1, strips;
    };
    // One strip per started 32 pixels of width: 5 to 70 is 65 pixels and needs three, 640 needs
    // twenty, and an empty width needs none.
    const Case cases[] = {{5, 70, 3}, {0, 640, 20}, {0, 32, 1}, {5, 20, 1}, {32, 96, 2}, {70, 70, 0}};
    for (const Case& c : cases)
    {
        ENG_BeginRenderMode();
        u8* before = DList.m_Cursor;
        PS2FRAMEBUFF_FillRegion(color(1, 2, 3, 4), c.x0, 0, c.x1, 10, 1, 0);
        // Render-state and display packets come first; the fill packet is last.
        const u32 bytes = (u32)(DList.m_Cursor - before);
        // An empty region must append nothing at all, not even state packets, so there is no new
        // tag to examine.
        if (c.strips == 0)
            EXPECT_EQ(bytes, 0u) << c.x0 << "-" << c.x1;
        else
        {
            const _sceDmaTag* tag = DList.m_LastTag;
            // Four fixed quadwords plus two per strip, so the three-strip case gives 10.
            EXPECT_EQ(tag->qwc, 4 + 2 * c.strips) << c.x0 << "-" << c.x1;
        }
        ENG_EndRenderMode();
        ENG_PageFlip();
    }
}

TEST_F(Engine, FillZBufferDrawsAMaskedSpriteAtTheFarPlane)
{
    for (float depth : {0.5f, 1.0f})
    {
        ENG_BeginRenderMode();
        u8* start = DList.m_Cursor;
        ENG_FillZBufferArea(ENG_AREA_SCREEN, depth);
        // Tracing covers just this send, which keeps the register writes of setup and of the later
        // flip out of the result.
        HOST_GsTraceStart();
        SendFrom(start);
        HOST_GsTraceStop();
        std::vector<HostGsTraceEntry> xyz;
        u64                           rgbaq = 0, frame = 0, maskWhileDrawn = 0;
        for (const HostGsTraceEntry& e : Registers())
        {
            if (e.addr == GS_XYZ2)
            {
                xyz.push_back(e);
                // FRAME_1 holds its write mask in the upper 32 bits, where a set bit protects that
                // bit of the pixel. Sampling it at the vertex write catches the mask in force
                // during the draw, not the one restored later.
                maskWhileDrawn = frame >> 32;
            }
            if (e.addr == GS_FRAME_1)
                frame = e.data;
            if (e.addr == GS_RGBAQ)
                rgbaq = e.data;
        }
        ASSERT_EQ(xyz.size(), 2u);
        // XYZ2 packs X, Y and Z from the low end, with X and Y in sixteenths of a pixel: 0x6C00 is
        // 1728 and 0x7200 is 1824. The upper half is zero, so Z is 0 for both depths tried.
        EXPECT_EQ(xyz[0].data, 0x72006C00ull);
        EXPECT_EQ(xyz[1].data, (u64)(0x7200 + 448 * 16) << 16 | (0x6C00 + 640 * 16));
        EXPECT_EQ(rgbaq & 0xFFFFFFFF, 0x80000000ull);
        // No colour is written while the sprite is drawn; the mask goes back after.
        EXPECT_EQ(maskWhileDrawn, 0xFFFFFFFFull);
        EXPECT_EQ(frame >> 32, 0u);
        ENG_EndRenderMode();
        ENG_PageFlip();
    }
}

TEST_F(Engine, ScreenshotReadsTheShownBufferBrightened)
{
    // Both buffers filled by hand: page 0 with 100s, page 140 with 200s.
    for (int y = 0; y < 448; ++y)
        for (int x = 0; x < 640; ++x)
        {
            // The base address counts blocks, 32 to a page, hence 140 * 32 for the second buffer.
            // The width of 10 is in units of 64 pixels.
            HOST_GsWritePixel(0, 10, GS_PSMCT32, x, y, 0x80646464);
            HOST_GsWritePixel(140 * 32, 10, GS_PSMCT32, x, y, 0x80C8C8C8);
        }
    for (int odd = 0; odd < 2; ++odd)
    {
        // Setting the index directly selects the shown buffer without a flip, so the hand-written
        // pixels stay untouched.
        g_OddEven = (u32)odd;
        x_bitmap shot;
        ASSERT_EQ(ENG_Screenshot(shot), 1);
        EXPECT_EQ(shot.m_Format, x_bitmap::FMT_24_RGB_888);
        EXPECT_EQ(shot.m_Width, 640);
        EXPECT_EQ(shot.m_Height, 448);
        // The size is four bytes a pixel although the format has three. The picture itself is
        // packed, so its last byte is at 640 * 448 * 3 - 1.
        EXPECT_EQ(shot.m_DataSize, 640 * 448 * 4);
        const u8* d    = (const u8*)shot.m_pData;
        const u8  want = odd ? 255 : 150; // 200 saturates, 100 + 50
        EXPECT_EQ(d[0], want);
        EXPECT_EQ(d[640 * 448 * 3 - 1], want);
    }
}

TEST_F(Engine, ActiveViewMatrices)
{
    view v;
    v.SetViewport(0, 0, 640, 448);
    v.SetZLimits(1.0f, 101.0f);
    ENG_SetActiveView(v);
    matrix4 c2s, w2c, w2s;
    ENG_GetC2S(c2s);
    ENG_GetW2C(w2c);
    ENG_GetW2S(w2s);
    // Inclusive right and bottom: 641 x 449.
    EXPECT_FLOAT_EQ(c2s.m[0][0], 320.5f);
    EXPECT_FLOAT_EQ(c2s.m[1][1], -224.5f);
    // Depth is reversed: clip Z of -1 maps to 524287 and +1 maps to 0, through this negative scale
    // and an equal positive offset.
    EXPECT_FLOAT_EQ(c2s.m[2][2], -524287.0f / 2);
    EXPECT_FLOAT_EQ(c2s.m[3][0], 1728.0f + 320.5f);
    EXPECT_FLOAT_EQ(c2s.m[3][1], 1824.0f + 224.5f);
    EXPECT_FLOAT_EQ(c2s.m[3][2], 524287.0f / 2);
    EXPECT_EQ(w2s, w2c * c2s);
    // A point on the near plane straight ahead lands at the viewport centre
    // with the largest Z; one on the far plane at Z 0.
    matrix4 w2v;
    ENG_GetW2V(w2v);
    vector3 eye;
    v.GetPosition(eye);
    // Vectors are rows multiplied from the left, so the view's Z axis in world space is the third
    // column of the world-to-view matrix.
    const vector3 fwd = vector3(w2v.m[0][2], w2v.m[1][2], w2v.m[2][2]);
    for (float z : {1.0f, 101.0f})
    {
        const vector4 p = vector4(eye.x + fwd.x * z, eye.y + fwd.y * z, eye.z + fwd.z * z, 1.0f) * w2s;
        EXPECT_NEAR(p.x / p.w, 2048.5f, 0.01f);
        EXPECT_NEAR(p.y / p.w, 2048.5f, 0.01f);
        EXPECT_NEAR(p.z / p.w, z == 1.0f ? 524287.0f : 0.0f, 1.0f);
    }
}

TEST_F(Engine, DmaThatNeverEndsCostsOneSecondThenTheFrameGoesOn)
{
    ENG_BeginRenderMode();
    // A GIF packet that the VIF1 list never lets through path 3.
    u64* p = PS2_AddCntPacket(GifList, 2);
    // The two quadwords are a GIF tag for one loop of one register, then an address-and-data pair
    // that writes 0 to TEXFLUSH.
    p[0]   = PS2_GifTagLow(1, true, GIF_FLG_PACKED, 1);
    p[1]   = GIF_REG_AD;
    p[2]   = 0;
    p[3]   = GS_TEXFLUSH;
    ENG_EndRenderMode();
    ENG_PageFlip();
    // This flip started the transfer without waiting for it, so the stuck task is still pending.
    EXPECT_FALSE(DMAMAN_AreTasksFinished());

    const f64 before = x_GetTime();
    const int frames = ENG_GetPageFlipCount();
    ENG_PageFlip();
    EXPECT_GE(x_GetTime() - before, 1.0);
    // The next flip waits for the old tasks and gives up after one second. The upper bound shows
    // that the timeout is paid once.
    EXPECT_LT(x_GetTime() - before, 1.1);
    EXPECT_EQ(ENG_GetPageFlipCount(), frames + 1);
    EXPECT_TRUE(DMAMAN_AreTasksFinished());
}
