#include "host/gslib.h"

#include "host/dma.h"
#include "host/gs.h"
#include "host/host.h"
#include "host/timer.h"

#include <time.h>

namespace
{
int s_VideoMode  = SCE_GS_NTSC;
int s_VSyncCount = 0;
u64 s_LastBlank  = ~0ull; // the blank the last fixed-step wait ended at

int s_FailingStoreImages = 0; // read-backs still to fail

// Vertical-blank period in timer ticks (bus clock / 16).
u64 BlankTicks() { return s_VideoMode == SCE_GS_PAL ? HOST_TIMER_BUS16_HZ / 50 : HOST_TIMER_BUS16_HZ / 60; }

u32 BytesPerPixel(int psm)
{
    switch (psm)
    {
    case GS_PSMCT24:
    case GS_PSMZ24:
        return 3;
    case GS_PSMCT16:
    case GS_PSMCT16S:
    case GS_PSMZ16:
    case GS_PSMZ16S:
        return 2;
    default:
        return 4;
    }
}
} // namespace

int sceGsResetGraph(int, int interlace, int omode, int ffmode)
{
    if (omode != SCE_GS_NTSC && omode != SCE_GS_PAL && omode != SCE_GS_DTV480P)
        return -1;
    s_VideoMode = omode;
    HOST_GsWritePriv(GS_PRIV_CSR, GS_CSR_RESET);
    HOST_GsWritePriv(GS_PRIV_PMODE, 0);
    HOST_GsWritePriv(GS_PRIV_SMODE2, (u64)(interlace & 1) | ((u64)(ffmode & 1) << 1));
    return 0;
}

void sceGsResetPath()
{
    HOST_WriteRegister(VIF1_FBRST, 1);
    HOST_WriteRegister(GIF_CTRL, 1);
}

int sceGsSyncV(int)
{
    const u64 period = BlankTicks();
    const u64 now    = HOST_TimerBusCycles() / 16;
    const u64 wait   = (now / period + 1) * period - now;
    if (HOST_Config().fixedStep)
    {
        // A fixed-step frame takes exactly one blank period, so its flip lands
        // on a blank: a blank that began since the last wait counts as this
        // one, otherwise the clock moves to the next. A clock started over
        // (a console restarted) waits as at its first blank.
        if (now / period <= s_LastBlank)
            HOST_TimerAdvanceTicks(wait);
        s_LastBlank = HOST_TimerBusCycles() / 16 / period;
    }
    else
    {
        const u64 ns = wait * 1000000000ull / HOST_TIMER_BUS16_HZ;
        timespec  ts = {(time_t)(ns / 1000000000ull), (long)(ns % 1000000000ull)};
        while (nanosleep(&ts, &ts) != 0)
        {
        }
    }
    HOST_GsVSync();
    ++s_VSyncCount;
    return (HOST_GsReadPriv(GS_PRIV_CSR) & GS_CSR_FIELD) ? 1 : 0;
}

int sceGsSyncPath(int, u16)
{
    // Transfers run to their end when they are sent; only a chain held at a
    // path or stalled is still busy.
    return (HOST_DmaBusy(SCE_DMA_VIF1) || HOST_DmaBusy(SCE_DMA_GIF)) ? -1 : 0;
}

void sceGsSetDefDispEnv(sceGsDispEnv* env, int psm, int w, int h, int dx, int dy)
{
    // Horizontal magnification fills the video line: 2560 clocks in the
    // interlaced modes, 1280 in 480p.
    const bool dtv   = s_VideoMode == SCE_GS_DTV480P;
    const u64  clock = dtv ? 1280 : 2560;
    const u64  magh  = w > 0 ? clock / (u64)w : 1;
    u64        x, y;
    switch (s_VideoMode)
    {
    case SCE_GS_PAL:
        x = 656;
        y = 72;
        break;
    case SCE_GS_DTV480P:
        x = 232;
        y = 35;
        break;
    default:
        x = 636;
        y = 50;
        break;
    }
    env->pmode  = 1ull << 1 | 1ull << 5 | 0xFFull << 8; // circuit 2 on, blend by ALP
    env->smode2 = HOST_GsReadPriv(GS_PRIV_SMODE2);
    env->dispfb = (u64)((w + 63) / 64) << 9 | (u64)(psm & 31) << 15 | (u64)(dx & 0x7FF) << 32 | (u64)(dy & 0x7FF) << 43;
    env->display = (x & 0xFFF) | (y & 0x7FF) << 12 | ((magh - 1) & 15) << 23 | (u64)((magh * w - 1) & 0xFFF) << 32 |
                   (u64)((h - 1) & 0x7FF) << 44;
    env->bgcolor = 0;
}

int sceGsSetDefStoreImage(sceGsStoreImage* si, int sbp, int sbw, int spsm, int x, int y, int w, int h)
{
    si->bitbltbuf = (u64)(sbp & 0x3FFF) | (u64)(sbw & 63) << 16 | (u64)(spsm & 63) << 24;
    si->trxpos    = (u64)(x & 0x7FF) | (u64)(y & 0x7FF) << 16;
    si->trxreg    = (u64)(w & 0xFFF) | (u64)(h & 0xFFF) << 32;
    si->bytes     = (u32)w * (u32)h * BytesPerPixel(spsm);
    return 0;
}

int sceGsExecStoreImage(sceGsStoreImage* si, void* dst)
{
    if (s_FailingStoreImages > 0)
    {
        --s_FailingStoreImages;
        return -1;
    }
    HOST_GsWriteReg(GS_BITBLTBUF, si->bitbltbuf);
    HOST_GsWriteReg(GS_TRXPOS, si->trxpos);
    HOST_GsWriteReg(GS_TRXREG, si->trxreg);
    HOST_GsWriteReg(GS_TRXDIR, 1);
    return HOST_GsReadImage(dst, si->bytes) == si->bytes ? 0 : -1;
}

void HOST_GsFailStoreImages(int count) { s_FailingStoreImages = count > 0 ? count : 0; }

int HOST_GsVideoMode() { return s_VideoMode; }
int HOST_GsVSyncCount() { return s_VSyncCount; }

void HOST_PollDelay(u32 polls)
{
    if (HOST_Config().fixedStep)
        HOST_TimerAdvanceTicks(polls);
}
