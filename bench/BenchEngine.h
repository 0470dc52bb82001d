// The engine as a drawing benchmark starts it: fixed time steps, the pads,
// DMA and GS reset, an NTSC frame buffer and a 640 x 448 screen.
#pragma once

#include "base/x_stdio.h"
#include "engine/PS2_Engine.h"
#include "host/dma.h"
#include "host/gs.h"
#include "host/host.h"
#include "host/pad.h"

inline void BENCH_StartEngine(u32 displayListBytes = 0xE0000)
{
    HOST_Config().fixedStep = true;
    x_Init();
    HOST_PadReset();
    HOST_DmaResetAll();
    HOST_GsReset();
    PS2FRAMEBUFF_Initialize(PS2_TV_NTSC);
    PS2_PrepDListSize(displayListBytes);
    PS2_PrepGifListSize(0x40000);
    ENG_Activate(640, 448, 1, 0x20000);
}
