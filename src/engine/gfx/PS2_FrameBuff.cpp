/*
 * Shows one of two frame buffers at a time and paces the switch between them. Two records hold the
 * GS display registers, alike except for the buffer's base page; initialization fills both from
 * the library's default environment and then adjusts them for the TV mode. A page flip waits as
 * the frame lock demands, toggles g_OddEven and writes the matching record to the registers, so
 * changes to a record show at the next flip. Clearing and filling go another way, as sprites added
 * to the display list.
 */
#include "engine/gfx/PS2_FrameBuff.h"

#include "base/x_printf.h"
#include "base/x_time.h"
#include "engine/PS2_Main.h"
#include "engine/gfx/E_States.h"
#include "engine/gfx/PS2_GsPacket.h"
#include "engine/gfx/RenderState.h"
#include "engine/gfx/display_list.h"
#include "host/gs.h"
#include "host/gslib.h"
#include "host/kernel.h"
#include "host/memory.h"

// 0 is unlocked, 1 to 3 wait for that many vertical blanks, and 4 to 6 do the same but flip at
// once when the frame is already late.
s32 g_PS2FRAMEBUFF_FrameLock = 0;
u32 g_OddEven                = 0;

namespace
{
enum
{
    // A 32-bit GS page covers 64 by 32 pixels, so a 640 by 448 buffer takes 10 * 14 = 140 pages
    // and the odd buffer starts right behind the even one.
    kPageOdd = 140,
};

s32              s_TvMode = PS2_TV_NTSC;
s32              s_FSAA   = 1;
PS2DisplayRecord s_Even, s_Odd;
// The records are written through the uncached segment once set up.
PS2DisplayRecord* s_pEven    = &s_Even;
PS2DisplayRecord* s_pOdd     = &s_Odd;
// Starting at -1 puts the first goal below zero: even three PAL blanks give -1 + 0.06 - 0.001 =
// -0.941.
f64               s_LastFlip = -1.0;
f64               s_VBlank   = 0.0; // worked out at the first flip

const char* const kLockNames[] = {"Unlocked",          "One", "Two", "Three", "One or Immediate", "Two or Immediate",
                                  "Three or Immediate"};

// DISPLAY fields: DX 0-11, DY 12-22, MAGH 23-26, MAGV 27-28, DW 32-43, DH 44-54.
u64 Display(u64 dx, u64 dy, u64 magh, u64 magv, u64 dw, u64 dh)
{
    return (dx & 0xFFF) | (dy & 0x7FF) << 12 | (magh & 15) << 23 | (magv & 3) << 27 | (dw & 0xFFF) << 32 |
           (dh & 0x7FF) << 44;
}
u64 Field(u64 v, int shift, int bits) { return (v >> shift) & ((1ull << bits) - 1); }
u64 WithField(u64 v, int shift, int bits, u64 f)
{
    const u64 mask = ((1ull << bits) - 1) << shift;
    // The value is masked after the shift, so one that is too large loses its upper bits and does
    // not spill into the neighbouring field.
    return (v & ~mask) | ((f << shift) & mask);
}
// DISPFB: FBP 0-8, FBW 9-14, PSM 15-19, DBX 32-42, DBY 43-53.
u64 WithBasePage(u64 dispfb, u64 page) { return WithField(dispfb, 0, 9, page); }

// Set bits in MASK protect those frame buffer bits from writing. A negative ZWRITE leaves the
// depth write setting as it was. The states stay in force after the fill.
void SetFillStates(u32 mask, int zwrite)
{
    RenderState::Set(RenderState::ZTestEnable, RenderState::Disable);
    RenderState::Set(RenderState::AlphaTestEnable, RenderState::Disable);
    RenderState::Set(RenderState::DestAlphaTestEnable, RenderState::Disable);
    RenderState::Set(RenderState::AlphaCorrection, RenderState::Disable);
    RenderState::Set(RenderState::FrameBufferMask, RenderState::Enable, (s32)mask);
    if (zwrite >= 0)
        RenderState::Set(RenderState::ZWriteEnable, zwrite ? RenderState::Enable : RenderState::Disable);
    // (Cs - Cs) * As + Cs: the source colour as it is.
    RenderState::Set(RenderState::BlendA, RenderState::SourceColour);
    RenderState::Set(RenderState::BlendB, RenderState::SourceColour);
    RenderState::Set(RenderState::BlendC, RenderState::SourceAlpha);
    RenderState::Set(RenderState::BlendD, RenderState::SourceColour);
    RenderState::Apply();
}

// The GS takes 0x80 as full intensity: colours go in halved.
u64 HalvedColour(color c) { return GS_SetRgbaq(c.r / 2, c.g / 2, c.b / 2, c.a / 2); }
} // namespace

const char* PS2FRAMEBUFF_FrameLockName(s32 lock)
{
    // The range test guards the table index; other values get a name of their own.
    return (lock >= 0 && lock <= FRAMELOCK_THREE_OR_IMM) ? kLockNames[lock] : "Unknown";
}

FrameLockType ENG_GetFrameLock() { return (FrameLockType)g_PS2FRAMEBUFF_FrameLock; }

void ENG_SetFrameLock(FrameLockType lock)
{
    x_printf("FrameLock: %s\n", PS2FRAMEBUFF_FrameLockName(lock));
    g_PS2FRAMEBUFF_FrameLock = lock;
}

void PS2FRAMEBUFF_Initialize(int mode)
{
    // Every initialization, including one through PS2FRAMEBUFF_ChangeTvMode, takes the lock from
    // the settings again and replaces one set with ENG_SetFrameLock.
    g_PS2FRAMEBUFF_FrameLock = ENG_GetOverrideSettings()->frameLockMode;
    s_TvMode                 = mode;
    switch (mode)
    {
    case PS2_TV_NTSC:
        sceGsResetGraph(SCE_GS_INIT_RESET, SCE_GS_INTERLACE, SCE_GS_NTSC, SCE_GS_FIELD);
        break;
    case PS2_TV_PAL:
        sceGsResetGraph(SCE_GS_INIT_RESET, SCE_GS_INTERLACE, SCE_GS_PAL, SCE_GS_FIELD);
        break;
    case PS2_TV_480P:
        sceGsResetGraph(SCE_GS_INIT_RESET, SCE_GS_NOINTERLACE, SCE_GS_DTV480P, SCE_GS_FRAME);
        break;
    default:
        break;
    }
    // PS2FRAMEBUFF_PageFlip toggles with 1 - g_OddEven, which relies on this field number being 0
    // or 1.
    g_OddEven = (u32)sceGsSyncV(0);
    PS2FRAMEBUFF_ResetTvScreen();
    // The switch to uncached pointers follows the cache flush in PS2FRAMEBUFF_ResetTvScreen.
    // Without that flush, memory could still hold old contents.
    s_pEven = HOST_Uncached(&s_Even);
    s_pOdd  = HOST_Uncached(&s_Odd);
}

void PS2FRAMEBUFF_ChangeTvMode(int mode)
{
    if (mode != s_TvMode)
        PS2FRAMEBUFF_Initialize(mode);
}

void PS2FRAMEBUFF_ResetTvScreen()
{
    sceGsDispEnv env;
    sceGsSetDefDispEnv(&env, GS_PSMCT32, 640, 448, 0, 0);
    PS2DisplayRecord& e = *s_pEven;
    e.pmode             = env.pmode;
    e.smode2            = env.smode2;
    e.dispfb2           = WithBasePage(env.dispfb, 0);
    e.display2          = env.display;
    e.bgcolor           = env.bgcolor;

    // Circuit 1 reads one line lower and sits four clocks to the right: the
    // two circuits blended half and half soften the picture.
    e.dispfb1 = WithField(e.dispfb2, 43, 11, 1);
    // Circuit 1 starts one line down, so its height is one less; otherwise it would read a line
    // past the buffer.
    e.display1 =
        WithField(WithField(e.display2, 44, 11, Field(e.display2, 44, 11) - 1), 0, 12, Field(e.display2, 0, 12) + 4);
    // Bits 8-15 are the blend factor, 0x80 being one half, and bits 0 and 1 switch on the two
    // circuits.
    e.pmode = WithField(e.pmode, 8, 8, 0x80) | 1 | 2;

    if (s_TvMode == PS2_TV_PAL)
    {
        e.display2 = WithField(WithField(e.display2, 0, 12, 0x2B4), 12, 11, 116);
        e.display1 = WithField(WithField(e.display1, 0, 12, 0x2B8), 12, 11, 116);
    }
    else if (s_TvMode == PS2_TV_480P)
    {
        // Width and height fields hold one less than the size: 0x4FF is 1280 clocks, 640 pixels at
        // double magnification, and 447 is 448 lines. Here circuit 1 sits two clocks to the right,
        // not four.
        e.display2 = Display(0x132, 50, 1, 0, 0x4FF, 447);
        e.display1 = Display(0x134, 50, 1, 0, 0x4FF, 446);
    }

    PS2DisplayRecord& o = *s_pOdd;
    o                   = e;
    o.dispfb2           = WithBasePage(o.dispfb2, kPageOdd);
    o.dispfb1           = WithBasePage(o.dispfb1, kPageOdd);
    FlushCache(0);
}

void PS2FRAMEBUFF_AdjustTvScreen(int hScale, int vScale, int x, int y, int width, int height)
{
    for (PS2DisplayRecord* r : {s_pEven, s_pOdd})
    {
        // Scales are given as real factors and stored minus one, so they must be at least 1. Width
        // and height go in as they are and must already be register values.
        r->display2 = Display((u64)x, (u64)y, (u64)(hScale - 1), (u64)(vScale - 1), (u64)width, (u64)height);
        r->display1 =
            Display((u64)(x + 4), (u64)y, (u64)(hScale - 1), (u64)(vScale - 1), (u64)width, (u64)(height - 1));
    }
    FlushCache(0);
}

void PS2FRAMEBUFF_SetFullscreenAA(int on) { s_FSAA = on; }

int PS2FRAMEBUFF_GetOddEven() { return (int)g_OddEven; }

int PS2FRAMEBUFF_GetTvMode() { return s_TvMode; }

const PS2DisplayRecord& PS2FRAMEBUFF_GetDisplayRecord(int odd) { return odd ? *s_pOdd : *s_pEven; }

void PS2FRAMEBUFF_PageFlip(int)
{
    if (s_VBlank == 0.0)
        s_VBlank = s_TvMode == PS2_TV_PAL ? 0.02 : 1.0 / 60.0;

    const f64 last = s_LastFlip;
    f64       now  = x_GetTime();
    int       k    = 0;
    switch (g_PS2FRAMEBUFF_FrameLock)
    {
    case FRAMELOCK_ONE:
        sceGsSyncV(0);
        now = x_GetTime();
        break;
    case FRAMELOCK_TWO:
    case FRAMELOCK_THREE:
    {
        k              = g_PS2FRAMEBUFF_FrameLock;
        // The goal is one millisecond early, so a blank arriving slightly ahead of time still
        // counts and does not cost another. Lock two at 60 Hz aims for last + 0.0323 s. The loop
        // syncs at least once, even when late.
        const f64 goal = last + (k * s_VBlank - 0.001);
        do
        {
            sceGsSyncV(0);
            now = x_GetTime();
        } while (now < goal);
        break;
    }
    case FRAMELOCK_ONE_OR_IMM:
    case FRAMELOCK_TWO_OR_IMM:
    case FRAMELOCK_THREE_OR_IMM:
    {
        // Lock 5 gives k = 2. The test comes before the wait, so a frame past its goal flips
        // without waiting for a blank.
        k              = g_PS2FRAMEBUFF_FrameLock - 3;
        const f64 goal = last + (k * s_VBlank - 0.001);
        while (now < goal)
        {
            sceGsSyncV(0);
            now = x_GetTime();
        }
        break;
    }
    default:
        break;
    }
    s_LastFlip = now;
    g_OddEven  = 1 - g_OddEven;
    PutDispEnvironment((int)g_OddEven, 0);
}

void PutDispEnvironment(int odd, int)
{
    PS2DisplayRecord& r = odd ? *s_pOdd : *s_pEven;
    // Circuit 2 stays on in either case; circuit 1 joins in only for antialiasing. Without it the
    // picture comes from circuit 2 alone.
    r.pmode             = WithField(WithField(r.pmode, 0, 1, s_FSAA ? 1 : 0), 1, 1, 1);
    HOST_GsWritePriv(GS_PRIV_PMODE, r.pmode);
    HOST_GsWritePriv(GS_PRIV_SMODE2, r.smode2);
    HOST_GsWritePriv(GS_PRIV_DISPFB2, r.dispfb2);
    HOST_GsWritePriv(GS_PRIV_DISPLAY2, r.display2);
    HOST_GsWritePriv(GS_PRIV_BGCOLOR, r.bgcolor);
    HOST_GsWritePriv(GS_PRIV_DISPFB1, r.dispfb1);
    HOST_GsWritePriv(GS_PRIV_DISPLAY1, r.display1);
}

void PS2FRAMEBUFF_ClearScreen(color c, int z)
{
    SetFillStates(0, -1);
    // 42 register writes: PRIM and RGBAQ, then two corners for each of 20 strips. The count must
    // match what is written below.
    u64* p = PS2_AddAdPacket(DList, 42, false);
    *p++   = 6; // untextured sprite
    *p++   = GS_PRIM;
    *p++   = HalvedColour(c);
    *p++   = GS_RGBAQ;
    // Twenty strips of 32 pixels cover x 1728 to 2368 and y 1824 to 2272, 640 by 448 centred on
    // 2048, the middle of the GS coordinate space.
    for (u32 k = 0; k < 20; ++k)
    {
        const u32 x = 1728 + 32 * k;
        *p++        = GS_SetXyz2(x * 16, 1824 * 16, (u32)z);
        *p++        = GS_XYZ2;
        *p++        = GS_SetXyz2((x + 32) * 16, 2272 * 16, (u32)z);
        *p++        = GS_XYZ2;
    }
}

void PS2FRAMEBUFF_FillRegion(color c, int x0, int y0, int x1, int y1, int writeDepth, int alphaOnly)
{
    if (x1 <= x0)
        return;
    SetFillStates(alphaOnly ? 0xFFFFFFu : 0u, writeDepth ? 1 : 0);

    auto      roundUp = [](int v) { return (v + 31) & ~31; };
    // Counts the strips between 32-pixel boundaries, plus one for a partial first strip: x 10 to
    // 70 gives (96 - 32) / 32 + 1 = 3, namely 10-32, 32-64 and 64-70.
    const int n       = (roundUp(x1) - roundUp(x0)) / 32 + ((x0 & 31) ? 1 : 0);
    int       gx, gy;
    PS2_GetGuardbandOffset(gx, gy);

    u64* p = PS2_AddAdPacket(DList, 2 + 2 * (u32)n, false);
    *p++   = 6;
    *p++   = GS_PRIM;
    *p++   = HalvedColour(c);
    *p++   = GS_RGBAQ;
    int x  = x0;
    for (int i = 0; i < n; ++i)
    {
        // Each strip ends at the next multiple of 32 or at x1, so the loop yields exactly the n
        // strips that the packet was sized for.
        int end = (x & ~31) + 32;
        if (end > x1)
            end = x1;
        *p++ = GS_SetXyz2((u32)(gx + 16 * x), (u32)(gy + 16 * y0), 0);
        *p++ = GS_XYZ2;
        *p++ = GS_SetXyz2((u32)(gx + 16 * end), (u32)(gy + 16 * y1), 0);
        *p++ = GS_XYZ2;
        x    = end;
    }

    if (alphaOnly)
    {
        // Lifts the colour protection again, or later drawing would go on changing alpha alone.
        // The other fill states are left as set.
        RenderState::Set(RenderState::FrameBufferMask, RenderState::Enable, 0);
        RenderState::Apply();
    }
}
