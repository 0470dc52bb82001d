// An activated engine over fresh host models, with fixed-step time, and
// helpers to send what was written into the display list and to read the
// frame buffers.
#pragma once

#include "base/x_stdio.h"
#include "engine/PS2_Engine.h"
#include "engine/gfx/PS2_FrameBuff.h"
#include "engine/gfx/display_list.h"
#include "engine/gfx/view.h"
#include "host/dma.h"
#include "host/frame.h"
#include "host/gs.h"
#include "host/host.h"
#include "host/pad.h"
#include "support/FreshConsole.h"

#include <gtest/gtest.h>
#include <vector>

class ActiveEngine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HOST_Config().fixedStep = true;
        StartFreshConsole();
        PS2FRAMEBUFF_SetFullscreenAA(1);
        PS2_PrepDListSize(0xE0000);
        PS2_PrepGifListSize(0x40000);
        ENG_Activate(640, 448, 1, 0x20000);
        view v;
        v.SetViewport(0, 0, 640, 448);
        ENG_SetActiveView(v);
    }
    void TearDown() override
    {
        HOST_GsTraceStop();
        ENG_Deactivate();
        HOST_PadReset();
        x_Kill();
        HOST_ResetConfig();
    }

    // Sends the display list written since START (a cursor position) to the
    // GS, as a DMA task would.
    static void SendFrom(u8* start)
    {
        AddDMAEnd();
        sceDmaSend(sceDmaGetChan(SCE_DMA_VIF1), start);
    }

    // The 32-bit value of pixel (x, y) of frame buffer 0 or 1.
    static unsigned Pixel(int buffer, int x, int y)
    {
        return HOST_GsReadPixel(buffer ? 140 * 32 : 0, 10, GS_PSMCT32, (unsigned)x, (unsigned)y);
    }

    // The register writes the GS saw, without privileged ones.
    static std::vector<HostGsTraceEntry> Registers()
    {
        std::vector<HostGsTraceEntry> r;
        for (const HostGsTraceEntry& e : HOST_GsTrace())
            if (!(e.addr & GS_TRACE_PRIV))
                r.push_back(e);
        return r;
    }
};
