/*
 * Drives the frame buffer code and reads its effect back from the host's GS: video mode,
 * privileged registers, VSync count and pixels. The fixture resets that GS before a test and puts
 * the NTSC mode back after it. The antialias switch, frame lock and debug settings are held
 * outside the fixture, so a test has to set what it relies on. The usual order is to set a mode,
 * change a setting, flip the page and only then compare registers, split into fields so that a
 * failure shows which one differs.
 */
#include "EngineFixture.h"
#include "base/x_time.h"
#include "debug/DebugSettings.h"
#include "engine/PS2_Main.h"
#include "game/app.h"
#include "host/gslib.h"
#include "host/timer.h"

namespace
{
// bits must stay below 64, since shifting a 64-bit value by its full width is undefined; the
// widest field asked for here has 12.
u64 Bits(u64 v, int shift, int bits) { return (v >> shift) & ((1ull << bits) - 1); }

// Raw register values, not pixels: magnifications and sizes are stored less one. In NTSC mode magh
// 3 means four clocks a pixel, so 640 pixels give dw = 640 * 4 - 1 = 2559; at 480p magh 1 gives
// 640 * 2 - 1 = 1279.
struct DisplayFields
{
    u64 dx, dy, magh, magv, dw, dh;
};

DisplayFields Fields(u64 display)
{
    return {Bits(display, 0, 12), Bits(display, 12, 11), Bits(display, 23, 4),
            Bits(display, 27, 2), Bits(display, 32, 12), Bits(display, 44, 11)};
}

void ExpectDisplay(u64 display, DisplayFields want, const char* what)
{
    DisplayFields f = Fields(display);
    EXPECT_EQ(f.dx, want.dx) << what;
    EXPECT_EQ(f.dy, want.dy) << what;
    EXPECT_EQ(f.magh, want.magh) << what;
    EXPECT_EQ(f.magv, want.magv) << what;
    EXPECT_EQ(f.dw, want.dw) << what;
    EXPECT_EQ(f.dh, want.dh) << what;
}

class FrameBuffers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HOST_Config().fixedStep = true;
        x_Init();
        HOST_GsReset();
        HOST_DmaResetAll();
        // The switch outlives a test, so it is set on here in case the one before left it off.
        PS2FRAMEBUFF_SetFullscreenAA(1);
    }
    void TearDown() override
    {
        PS2FRAMEBUFF_Initialize(PS2_TV_NTSC);
        x_Kill();
        HOST_ResetConfig();
    }
};
} // namespace

TEST_F(FrameBuffers, TvModesSetTheirDisplayRegisters)
{
    struct Case
    {
        int           mode;
        DisplayFields display2, display1;
        u64           smode2;
        int           videoMode;
    };
    // Circuit 1 stands one pixel to the right of circuit 2, which is 4 clocks in the interlaced
    // modes and 2 at 480p. It shows one line fewer because it starts reading one line down.
    const Case cases[] = {
        {PS2_TV_NTSC, {636, 50, 3, 0, 2559, 447}, {640, 50, 3, 0, 2559, 446}, 3, SCE_GS_NTSC},
        {PS2_TV_PAL, {692, 116, 3, 0, 2559, 447}, {696, 116, 3, 0, 2559, 446}, 3, SCE_GS_PAL},
        {PS2_TV_480P, {306, 50, 1, 0, 1279, 447}, {308, 50, 1, 0, 1279, 446}, 0, SCE_GS_DTV480P},
    };
    for (const Case& c : cases)
    {
        PS2FRAMEBUFF_Initialize(c.mode);
        EXPECT_EQ(HOST_GsVideoMode(), c.videoMode);
        // The flip toggles the index, so the value expected afterwards is worked out before it.
        // The same value tells which buffer both circuits must then read.
        const int shown = 1 - PS2FRAMEBUFF_GetOddEven();
        PS2FRAMEBUFF_PageFlip(1);
        EXPECT_EQ(PS2FRAMEBUFF_GetOddEven(), shown);
        const HostGsPrivRegs& p = HOST_GsPrivRegs();
        ExpectDisplay(p.display2, c.display2, "DISPLAY2");
        ExpectDisplay(p.display1, c.display1, "DISPLAY1");
        EXPECT_EQ(p.smode2, c.smode2);
        // Both circuits on, blended half and half; circuit 1 one line lower.
        EXPECT_EQ(p.pmode & 3, 3u);
        EXPECT_EQ(Bits(p.pmode, 8, 8), 0x80u);
        // Buffer addresses count pages of 8192 bytes: 640 * 448 * 4 / 8192 = 140, so the second
        // buffer starts right behind the first.
        EXPECT_EQ(Bits(p.dispfb2, 0, 9), shown ? 140u : 0u);
        EXPECT_EQ(Bits(p.dispfb1, 0, 9), shown ? 140u : 0u);
        // The buffer width counts units of 64 pixels: 640 / 64 = 10.
        EXPECT_EQ(Bits(p.dispfb2, 9, 6), 10u);
        EXPECT_EQ(Bits(p.dispfb1, 43, 11), 1u);
        EXPECT_EQ(Bits(p.dispfb2, 43, 11), 0u);
    }
}

TEST_F(FrameBuffers, ChangingToTheCurrentModeResetsNothing)
{
    PS2FRAMEBUFF_Initialize(PS2_TV_NTSC);
    // The blank count shows whether a reset took place: a real change of mode waits for one blank,
    // a change to the current mode for none.
    const int vsyncs = HOST_GsVSyncCount();
    PS2FRAMEBUFF_ChangeTvMode(PS2_TV_NTSC);
    EXPECT_EQ(HOST_GsVSyncCount(), vsyncs);
    PS2FRAMEBUFF_ChangeTvMode(PS2_TV_480P);
    EXPECT_EQ(HOST_GsVSyncCount(), vsyncs + 1);
    EXPECT_EQ(PS2FRAMEBUFF_GetTvMode(), PS2_TV_480P);
}

TEST_F(FrameBuffers, AdjustingTheScreenCutsValuesToTheirFields)
{
    PS2FRAMEBUFF_Initialize(PS2_TV_NTSC);
    PS2FRAMEBUFF_AdjustTvScreen(4, 1, 636, 50, 2559, 447);
    for (int odd = 0; odd < 2; ++odd)
    {
        ExpectDisplay(PS2FRAMEBUFF_GetDisplayRecord(odd).display2, {636, 50, 3, 0, 2559, 447}, "default");
        ExpectDisplay(PS2FRAMEBUFF_GetDisplayRecord(odd).display1, {640, 50, 3, 0, 2559, 446}, "default");
    }
    // Each value is one that overflows its field. Magnification 17 is stored as 16 and cut to 4
    // bits, giving 0; 0x1001 cut to 12 bits gives 1. For circuit 1, 0x1FFF + 4 = 0x2003 is cut to
    // 3, and 0x800 - 1 = 0x7FF just fits.
    PS2FRAMEBUFF_AdjustTvScreen(17, 5, 0x1FFF, 0xFFF, 0x1001, 0x800);
    ExpectDisplay(PS2FRAMEBUFF_GetDisplayRecord(0).display2, {0xFFF, 0x7FF, 0, 0, 1, 0}, "cut");
    ExpectDisplay(PS2FRAMEBUFF_GetDisplayRecord(1).display1, {3, 0x7FF, 0, 0, 1, 0x7FF}, "cut");
}

TEST_F(FrameBuffers, AntiAliasingOffShowsOnlyCircuitTwo)
{
    PS2FRAMEBUFF_Initialize(PS2_TV_NTSC);
    PS2FRAMEBUFF_SetFullscreenAA(0);
    PS2FRAMEBUFF_PageFlip(1);
    EXPECT_EQ(HOST_GsPrivRegs().pmode & 3, 2u);
    PS2FRAMEBUFF_SetFullscreenAA(1);
    PS2FRAMEBUFF_PageFlip(1);
    EXPECT_EQ(HOST_GsPrivRegs().pmode & 3, 3u);
}

TEST_F(FrameBuffers, FrameLockPacesTheFlip)
{
    const f64 frame = 1.0 / 60.0;
    struct Case
    {
        s32  lock;
        int  lateFrames; // frames the CPU took since the last flip
        int  vsyncs;     // blanks waited for
        bool atLeastTarget;
    };
    // Three frames late, FRAMELOCK_TWO is past its target but still waits for one blank, while
    // FRAMELOCK_ONE_OR_IMM two frames late flips without waiting. The unknown value 9 waits for
    // nothing either.
    const Case cases[] = {
        {FRAMELOCK_UNLOCKED, 0, 0, false},   {FRAMELOCK_ONE, 0, 1, false},
        {FRAMELOCK_TWO, 0, 2, true},         {FRAMELOCK_THREE, 0, 3, true},
        {FRAMELOCK_ONE_OR_IMM, 2, 0, false}, {FRAMELOCK_TWO_OR_IMM, 0, 2, true},
        {FRAMELOCK_TWO, 3, 1, false},        {9, 0, 0, false},
    };
    for (const Case& c : cases)
    {
        PS2FRAMEBUFF_Initialize(PS2_TV_NTSC);
        // An unlocked flip waits for nothing and marks the moment the next target is counted from.
        // The lock left by the previous case would add blanks here.
        ENG_SetFrameLock(FRAMELOCK_UNLOCKED);
        PS2FRAMEBUFF_PageFlip(1);
        const f64 last = x_GetTime();
        HOST_TimerAdvanceTicks((u64)c.lateFrames * HOST_TIMER_FRAME_BUS16);
        ENG_SetFrameLock((FrameLockType)c.lock);
        const int before = HOST_GsVSyncCount();
        PS2FRAMEBUFF_PageFlip(1);
        EXPECT_EQ(HOST_GsVSyncCount() - before, c.vsyncs) << "lock " << c.lock;
        if (c.atLeastTarget)
        {
            // Values above 3 are the immediate variants, 3 above the plain lock with the same
            // number of frames.
            const int k = c.lock > 3 ? c.lock - 3 : c.lock;
            EXPECT_GE(x_GetTime(), last + k * frame - 0.001) << "lock " << c.lock;
        }
    }
    EXPECT_STREQ(PS2FRAMEBUFF_FrameLockName(9), "Unknown");
    EXPECT_STREQ(PS2FRAMEBUFF_FrameLockName(FRAMELOCK_TWO_OR_IMM), "Two or Immediate");
}

TEST_F(FrameBuffers, BootLeavesTheFrameUnlockedAndTheImageInBothBuffers)
{
    *ENG_GetOverrideSettings() = engine_settings{1, 0, 0, 0};
    ENG_OverrideSettings(ENG_GetOverrideSettings());
    PS2FRAMEBUFF_Initialize(ENG_GetOverrideSettings()->tvMode == 1 ? PS2_TV_PAL : PS2_TV_NTSC);
    EXPECT_EQ(PS2FRAMEBUFF_GetTvMode(), PS2_TV_NTSC);
    PrintBootUpImage();
    PS2_ApplyStaticEngineSettings();
    // The override asks for lock mode 1, yet applying the settings at boot must leave the frame
    // unlocked and the stored mode unchanged.
    EXPECT_EQ(ENG_GetFrameLock(), FRAMELOCK_UNLOCKED);
    EXPECT_EQ(ENG_GetOverrideSettings()->frameLockMode, 1);

    // Non-black pixels lie only inside (192, 192)-(448, 256), in both buffers,
    // and the two buffers hold the same picture.
    int      minX = 640, minY = 448, maxX = -1, maxY = -1, lit = 0;
    unsigned red = 0, white = 0;
    for (int y = 0; y < 448; ++y)
        for (int x = 0; x < 640; ++x)
        {
            // The base here counts blocks, 32 to a page, so page 140 becomes 4480. The mask drops
            // alpha, which would make black pixels look lit.
            const unsigned a = HOST_GsReadPixel(0, 10, GS_PSMCT32, x, y) & 0xFFFFFF;
            const unsigned b = HOST_GsReadPixel(140 * 32, 10, GS_PSMCT32, x, y) & 0xFFFFFF;
            ASSERT_EQ(a, b) << x << "," << y;
            if (!a)
                continue;
            ++lit;
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
            red += (a & 0xFF) > 0xC0 && ((a >> 8) & 0xFF) < 0x40;
            white += a == 0xFFFFFF;
        }
    // Needed because an all-black picture would pass the four bounds below, with minX still 640
    // and maxX still -1.
    EXPECT_GT(lit, 0);
    EXPECT_GE(minX, 192);
    EXPECT_LT(maxX, 448);
    EXPECT_GE(minY, 192);
    EXPECT_LT(maxY, 256);
    EXPECT_GT(red, 0u);
    EXPECT_GT(white, 0u);
    // The red bar spans rows 44 to 51 of the image; bilinear sampling at the
    // pixel corners blends one row beyond it.
    EXPECT_EQ(HOST_GsReadPixel(0, 10, GS_PSMCT32, 320, 192 + 47) & 0xFF, 0xE0u);
    // The bar ends at row 51 and blending reaches row 52, so row 53 is the first that must be
    // black again.
    EXPECT_EQ(HOST_GsReadPixel(0, 10, GS_PSMCT32, 320, 192 + 53) & 0xFFFFFF, 0u);
}

TEST_F(FrameBuffers, TvAdjustmentsFollowTheDebugSettings)
{
    PS2FRAMEBUFF_Initialize(PS2_TV_NTSC);
    DebugSettings::CRenderSettings&      r     = DebugSettings::Rendering;
    // A copy, while r refers to the live settings; assigning it back at the end undoes every
    // change made here.
    const DebugSettings::CRenderSettings saved = r;

    r.m_AdjustTvSettings    = true;
    r.m_FullScreenAntiAlias = 0;
    r.m_HorizontalPosition  = 600;
    r.m_Height              = 400;
    DoPs2TvSettingAdjustments();
    ExpectDisplay(PS2FRAMEBUFF_GetDisplayRecord(1).display2, {600, 50, 3, 0, 2559, 400}, "adjusted");
    PS2FRAMEBUFF_PageFlip(1);
    EXPECT_EQ(HOST_GsPrivRegs().pmode & 3, 2u);

    r.m_AdjustTvSettings = false;
    r.m_ProgressiveScan  = true;
    // With the adjustment off, the 600 and 400 set above and the antialias value 0 no longer
    // count: the new mode's own position returns, and both circuits are on again.
    DoPs2TvSettingAdjustments();
    EXPECT_EQ(PS2FRAMEBUFF_GetTvMode(), PS2_TV_480P);
    ExpectDisplay(PS2FRAMEBUFF_GetDisplayRecord(0).display2, {306, 50, 1, 0, 1279, 447}, "480p");
    PS2FRAMEBUFF_PageFlip(1);
    EXPECT_EQ(HOST_GsPrivRegs().pmode & 3, 3u);
    r = saved;
}
