// Frame buffers and TV modes: the video mode, the two frame buffers and which
// one is shown, the display position, the two-circuit anti-aliasing blend,
// the frame lock that paces the flips, and the clear and fill packets.
#pragma once

#include "base/x_math.h"
#include "base/x_types.h"

enum PS2TvMode
{
    PS2_TV_NTSC = 0, // interlaced, field mode
    PS2_TV_PAL  = 1, // interlaced, field mode
    PS2_TV_480P = 2, // progressive, frame mode
};

enum FrameLockType : s32
{
    FRAMELOCK_UNLOCKED     = 0,
    FRAMELOCK_ONE          = 1,
    FRAMELOCK_TWO          = 2,
    FRAMELOCK_THREE        = 3,
    FRAMELOCK_ONE_OR_IMM   = 4,
    FRAMELOCK_TWO_OR_IMM   = 5,
    FRAMELOCK_THREE_OR_IMM = 6,
};

// One display record: the privileged register values pushed at each flip.
struct PS2DisplayRecord
{
    u64 pmode;
    u64 smode2;
    u64 dispfb2;
    u64 display2;
    u64 bgcolor;
    u64 dispfb1;
    u64 display1;
};

extern s32 g_PS2FRAMEBUFF_FrameLock;
extern u32 g_OddEven;

void PS2FRAMEBUFF_Initialize(int mode);
void PS2FRAMEBUFF_ChangeTvMode(int mode);
void PS2FRAMEBUFF_ResetTvScreen();
void PS2FRAMEBUFF_AdjustTvScreen(int hScale, int vScale, int x, int y, int width, int height);
void PS2FRAMEBUFF_SetFullscreenAA(int on);
int  PS2FRAMEBUFF_GetOddEven();
void PS2FRAMEBUFF_PageFlip(int);
void PutDispEnvironment(int odd, int);
void PS2FRAMEBUFF_ClearScreen(color c, int z);
void PS2FRAMEBUFF_FillRegion(color c, int x0, int y0, int x1, int y1, int writeDepth, int alphaOnly);

FrameLockType ENG_GetFrameLock();
void          ENG_SetFrameLock(FrameLockType lock);
// The name the frame lock is reported by; "Unknown" for other values.
const char* PS2FRAMEBUFF_FrameLockName(s32 lock);

// Inspection: the current TV mode and the even (0) or odd (1) record.
int                     PS2FRAMEBUFF_GetTvMode();
const PS2DisplayRecord& PS2FRAMEBUFF_GetDisplayRecord(int odd);
