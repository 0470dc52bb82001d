// The console's graphics library calls the engine makes (video mode, display
// environment, vertical-blank wait, path sync, frame-buffer read-back), over
// the GS model of host/gs.h.
#pragma once

#include "host/types.h"

// sceGsResetGraph arguments.
enum
{
    SCE_GS_INIT_RESET  = 0,
    SCE_GS_NOINTERLACE = 0,
    SCE_GS_INTERLACE   = 1,
    SCE_GS_NTSC        = 0x02,
    SCE_GS_PAL         = 0x03,
    SCE_GS_DTV480P     = 0x50,
    SCE_GS_FRAME       = 0,
    SCE_GS_FIELD       = 1,
};

// Display environment of read circuit 2, as sceGsSetDefDispEnv fills it.
struct sceGsDispEnv
{
    u64 pmode;
    u64 smode2;
    u64 dispfb;
    u64 display;
    u64 bgcolor;
};

// A prepared local-to-host transfer of a rectangle of GS memory.
struct sceGsStoreImage
{
    u64 bitbltbuf;
    u64 trxpos;
    u64 trxreg;
    u32 bytes;
};

// Resets the GS and sets the video mode; 0 on success, -1 for an unknown
// video mode (nothing is reset then).
int sceGsResetGraph(int mode, int interlace, int omode, int ffmode);
// Resets the VIF1 and GIF paths to the GS.
void sceGsResetPath();
// Waits for the next vertical blank and returns the field it starts (0 even,
// 1 odd). In fixed-step runs the wait moves the host clock to that blank
// instead of sleeping.
int sceGsSyncV(int mode);
// Waits until the paths to the GS are idle; 0 when they are.
int sceGsSyncPath(int mode, u16 timeout);
// The default display of a W x H picture in pixel format PSM at (DX, DY) for
// the video mode of the last sceGsResetGraph.
void sceGsSetDefDispEnv(sceGsDispEnv* env, int psm, int w, int h, int dx, int dy);
// Prepares the read-back of a W x H rectangle at (X, Y) of the buffer at
// block SBP, SBW 64-pixel units wide, in pixel format SPSM.
int sceGsSetDefStoreImage(sceGsStoreImage* si, int sbp, int sbw, int spsm, int x, int y, int w, int h);
// Runs it into DST, which must hold the rectangle's bytes; 0 on success.
int sceGsExecStoreImage(sceGsStoreImage* si, void* dst);

// Host side: the video mode the last sceGsResetGraph set (SCE_GS_NTSC,
// SCE_GS_PAL, SCE_GS_DTV480P), and the number of vertical blanks waited for.
int HOST_GsVideoMode();
int HOST_GsVSyncCount();
// The next COUNT sceGsExecStoreImage calls fail (-1, nothing read), so that
// tests can see what a failed read-back does.
void HOST_GsFailStoreImages(int count);

// A busy wait of POLLS status reads. In fixed-step runs nothing else moves
// the clock while the engine polls, so the host clock moves on by the time
// the reads take (one timer tick each); in real time it already has.
void HOST_PollDelay(u32 polls);
