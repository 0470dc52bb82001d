// The base library started over fresh host models (interrupt controller,
// timers, pads, frame counter, DMA, GS) and the frame buffers set up for
// NTSC: the state the boot code leaves before the engine is activated. A
// timer handler an earlier run left installed counted the overflows twice.
#pragma once

#include "base/x_stdio.h"
#include "engine/gfx/PS2_FrameBuff.h"
#include "host/dma.h"
#include "host/frame.h"
#include "host/gs.h"
#include "host/machine/intc.h"
#include "host/pad.h"
#include "host/timer.h"

inline void StartFreshConsole()
{
    HOST_ResetInterrupts(); // before x_Init installs its timer's handler
    HOST_TimerReset();
    x_Init();
    HOST_PadReset();
    HOST_FrameReset();
    HOST_DmaResetAll();
    HOST_GsReset();
    PS2FRAMEBUFF_Initialize(PS2_TV_NTSC);
}
