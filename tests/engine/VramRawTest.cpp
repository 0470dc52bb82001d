/*
 * Checks that frame buffer contents can be copied into a raw texture, and that drawing can be sent
 * to a raw render target and back. The fixture opens render mode and notes the display list cursor
 * in start. The tests then build packets, check the context settings through Ctx, hand start to
 * SendFrom and read pixels back from GS memory. Both tests make their call once with raw mode off
 * and expect no effect before turning it on.
 */
#include "EngineFixture.h"
#include "base/x_bitmap.h"
#include "engine/gfx/E_States.h"
#include "engine/gfx/PS2_Draw.h"
#include "engine/gfx/PS2_VRAM.h"

namespace
{
class RawVram : public ActiveEngine
{
protected:
    void SetUp() override
    {
        ActiveEngine::SetUp();
        ENG_BeginRenderMode();
        start = DList.m_Cursor;
    }
    void TearDown() override
    {
        PS2_VRAM_SetRawModeOff();
        ENG_EndRenderMode();
        ActiveEngine::TearDown();
    }
    static s32 Ctx(int entry) { return g_PS2_ContextSettings[entry].context[0].value; }
    u8*        start = nullptr;
};

// Page (c, r) of the frame buffer gets its own colour.
unsigned PageColour(int c, int r) { return 0x80000000u | (unsigned)(c * 20) | (unsigned)(r * 15) << 8 | 0x400000u; }
} // namespace

TEST_F(RawVram, BackBufferIsCopiedIntoARawTexture)
{
    const int back = PS2FRAMEBUFF_GetOddEven();
    // Fills 10 x 14 pages of 64 x 32 pixels, which makes 640 x 448. That is 140 pages of 32
    // blocks, so the second buffer begins at block 4480.
    for (int r = 0; r < 14; r++)
        for (int c = 0; c < 10; c++)
            for (int y = 0; y < 32; y++)
                for (int x = 0; x < 64; x++)
                    HOST_GsWritePixel(back ? 4480 : 0, 10, GS_PSMCT32, c * 64 + x, r * 32 + y, PageColour(c, r));
    x_bitmap target;
    target.SetupRenderTargetBitmap(x_bitmap::FMT_32_ABGR_8888, 320, 224);
    VRAM_BackbufferToTexture(target, 1, 1, 1, 1); // raw mode off: nothing
    EXPECT_EQ(DList.m_Cursor, start);

    PS2_VRAM_SetRawModeOn(0);
    u8* const copy = DList.m_Cursor;
    VRAM_BackbufferToTexture(target, 1, 1, 1, 1);
    // 140 sprite packets of 13 quadwords after the state packets.
    EXPECT_GE(DList.m_Cursor - copy, 140 * 208);
    EXPECT_EQ(Ctx(PS2_CS_CUSTOM_FRAME), 0); // drawing goes back afterwards
    SendFrom(start);
    for (int r = 0; r < 14; r++)
        for (int c = 0; c < 10; c++)
            // The sprites' vertex alpha is halved: 0x80 arrives as 0x40.
            ASSERT_EQ(HOST_GsReadPixel(VRAM_SLOT_1, 5, GS_PSMCT32, c * 32 + 16, r * 16 + 8),
                      (PageColour(c, r) & 0xFFFFFF) | 0x40000000u)
                << c << "," << r;
    EXPECT_EQ(PS2_VRAM_GetRawTop(), VRAM_SLOT_1 + 320 * 224 * 4 / 256);

    // With a partial alpha the copy blends by the source alpha instead.
    VRAM_FrontbufferToTexture(VRAM_SLOT_1, 320, 224, 1, 1, 1, 0.5f, 1);
    EXPECT_EQ(Ctx(PS2_CS_BLEND_FIX), 100);
    EXPECT_EQ(Ctx(PS2_CS_BLEND_D), 2); // zero
}

TEST_F(RawVram, DrawingIntoARawRenderTargetAndBack)
{
    x_bitmap target;
    target.SetupRenderTargetBitmap(x_bitmap::FMT_32_ABGR_8888, 128, 64);
    PS2_VRAM_SetRawRenderTarget(&target); // raw mode off: nothing
    EXPECT_EQ(Ctx(PS2_CS_CUSTOM_FRAME), 0);

    PS2_VRAM_SetRawModeOn(0);
    PS2_VRAM_SetRawRenderTarget(&target);
    EXPECT_EQ(Ctx(PS2_CS_CUSTOM_FRAME), 1);
    EXPECT_EQ(Ctx(PS2_CS_FRAME_BASE), VRAM_SLOT_1 / 32);
    EXPECT_EQ(Ctx(PS2_CS_FRAME_WIDTH), 128);
    // Offsets count sixteenths of a pixel. Half the 128-pixel width is taken off 2048, which puts
    // the middle of the target there.
    EXPECT_EQ(Ctx(PS2_CS_OFFSET_X), (2048 - 64) * 16);
    EXPECT_EQ(Ctx(PS2_CS_SCISSOR_H), 64);
    DRAW_SetMode(0x5555533);
    const color red(255, 0, 0, 255);
    DRAW_Rectangle(5, 6, 0, 10, 4, red, red, red, red);
    PS2_VRAM_SetRawRenderTarget(PS2_VRAM_RAW_FRAMEBUFFER, 0, 0);
    EXPECT_EQ(Ctx(PS2_CS_CUSTOM_FRAME), 0);
    EXPECT_EQ(Ctx(PS2_CS_CUSTOM_OFFSET_SCISSOR), 0);
    // In pages: the depth buffer follows two frame buffers of 140 pages each.
    EXPECT_EQ(Ctx(PS2_CS_ZBUF_BASE), 280);
    SendFrom(start);
    // The rectangle covers x 5 to 14 and y 6 to 9, so x = 15 must still read 0. A colour of 255
    // arrives halved, as 0x7F.
    EXPECT_EQ(HOST_GsReadPixel(VRAM_SLOT_1, 2, GS_PSMCT32, 5, 6), 0x7F00007Fu);
    EXPECT_EQ(HOST_GsReadPixel(VRAM_SLOT_1, 2, GS_PSMCT32, 14, 9), 0x7F00007Fu);
    EXPECT_EQ(HOST_GsReadPixel(VRAM_SLOT_1, 2, GS_PSMCT32, 15, 9), 0u);
    // Not placed past the end of GS memory.
    x_bitmap huge;
    // At 4 bytes a pixel this needs 4096 blocks of 256 bytes, more than is left between slot 1 and
    // block 16384.
    huge.SetupRenderTargetBitmap(x_bitmap::FMT_32_ABGR_8888, 512, 512);
    const s32 top = PS2_VRAM_GetRawTop();
    PS2_VRAM_SetRawRenderTarget(&huge);
    EXPECT_EQ(PS2_VRAM_GetRawTop(), top);
    EXPECT_EQ(Ctx(PS2_CS_CUSTOM_FRAME), 0);
}
