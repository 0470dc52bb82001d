/*
 * Queues pairs of VIF1 and GIF lists in one chain while the chain queued before is being sent.
 * DMAMAN_ExecuteTasks swaps the two chains and launches the first pair; after that the end
 * interrupts launch the next pair each time both halves of the current one are done. The chain
 * advances only while DMAMAN_HandlersOn is in force, and DMAMAN_Init leaves it off.
 */
#include "engine/gfx/DMAMAN.h"

#include "base/x_printf.h"
#include "host/dma.h"
#include "host/fatal.h"
#include "host/memory.h"

#include <cstring>
#include <initializer_list>

u32 g_lastExecuteAddress = 0;

namespace
{
// Before the manager starts nothing runs: a graphics wait then ends at once.
SDmaChain   s_Chains[2]  = {{{}, {}, 0, 0, 0}, {{}, {}, 0, 0, 1}};
SDmaChain*  s_Build      = &s_Chains[0];
SDmaChain*  s_Run        = &s_Chains[1];
u32         s_HandlersOn = 0;
sceDmaChan* s_VifChan    = nullptr;
sceDmaChan* s_GifChan    = nullptr;
int         s_VifHandler = 0;
int         s_GifHandler = 0;

// MSKPATH3 with the mask on, then three NOPs.
alignas(16) const u32 s_Path3Mask[4] = {0x06008000, 0, 0, 0};

void ClearChain(SDmaChain* c) { std::memset(c, 0, sizeof(*c)); }

void LaunchTask(const SDmaTask& vif, const SDmaTask& gif)
{
    HOST_WriteRegister(GIF_MODE, 4); // intermittent mode
    // With TTE clear the DMA tags stay out of the data stream; TIE lets a tag that has its
    // interrupt bit set end the transfer.
    s_VifChan->chcr = (s_VifChan->chcr & ~DMA_CHCR_TTE) | DMA_CHCR_TIE;
    s_GifChan->chcr = (s_GifChan->chcr & ~DMA_CHCR_TTE) | DMA_CHCR_TIE;
    // Bits 17 and 18 are the interrupt masks of channels 1 and 2, VIF1 and GIF. Because a write
    // toggles, a bit that is already on must be left alone or the interrupt would be switched off.
    for (u32 bit : {1u << 17, 1u << 18})
        if (!(HOST_ReadRegister(D_STAT) & bit))
            HOST_WriteRegister(D_STAT, bit); // writing 1 toggles the mask bit on
    // Hold the GIF list until the VIF1 list lets path 3 through.
    HOST_WriteFifo(VIF1_FIFO, s_Path3Mask);
    sceDmaSend(s_GifChan, HOST_Ptr(gif.address));
    sceDmaSend(s_VifChan, HOST_Ptr(vif.address));
}
} // namespace

void DMAMAN_Init()
{
    s_VifChan    = sceDmaGetChan(SCE_DMA_VIF1);
    s_GifChan    = sceDmaGetChan(SCE_DMA_GIF);
    s_VifHandler = AddDmacHandler(SCE_DMA_VIF1, VifInterruptHandler, 0);
    s_GifHandler = AddDmacHandler(SCE_DMA_GIF, GifInterruptHandler, 0);
    EnableDmac(SCE_DMA_VIF1);
    EnableDmac(SCE_DMA_GIF);
    s_HandlersOn = 0;
    ClearChain(&s_Chains[0]);
    ClearChain(&s_Chains[1]);
    s_Build         = &s_Chains[0];
    s_Run           = &s_Chains[1];
    // Clearing left this at 0, and a wait before the first DMAMAN_ExecuteTasks would never end.
    s_Run->finished = 1;
}

void DMAMAN_Kill()
{
    // Sends complete inside sceDmaSend here, so a chain that has not finished
    // by now never will: waiting would hang.
    if (!s_Run->finished)
        x_printf("DMAMAN: queued DMA tasks never finished.\n");
    RemoveDmacHandler(SCE_DMA_VIF1, s_VifHandler);
    RemoveDmacHandler(SCE_DMA_GIF, s_GifHandler);
    DisableDmac(SCE_DMA_VIF1);
    DisableDmac(SCE_DMA_GIF);
}

void DMAMAN_NewTask(void* vifList, void* gifList)
{
    s32 n = s_Build->count;
    if (n >= DMAMAN_MAX_TASKS)
        HOST_Fatal("DMAMAN: more than %d DMA tasks in one frame", (int)DMAMAN_MAX_TASKS);
    s_Build->vif[n].address = HOST_Addr(HOST_Physical(vifList));
    s_Build->vif[n].done    = 0;
    s_Build->gif[n].address = HOST_Addr(HOST_Physical(gifList));
    s_Build->gif[n].done    = 0;
    s_Build->count          = n + 1;
}

// The old run chain should be finished by now, as it is cleared and becomes the build chain.
void DMAMAN_ExecuteTasks()
{
    SDmaChain* c = s_Build;
    s_Build      = s_Run;
    s_Run        = c;
    ClearChain(s_Build);
    if (s_Run->count > 0)
    {
        g_lastExecuteAddress = s_Run->vif[0].address;
        // The interrupt handlers work on s_Run, so the swap has to come before the launch.
        LaunchTask(s_Run->vif[0], s_Run->gif[0]);
    }
    else
        s_Run->finished = 1;
}

int DMAMAN_AreTasksFinished() { return (int)s_Run->finished; }

void DMAMAN_ForceTasksFinished() { s_Run->finished = 1; }

void DMAMAN_HandlersOn() { s_HandlersOn = 1; }

void DMAMAN_HandlersOff() { s_HandlersOn = 0; }

void GenericInterruptHandler(int, int which)
{
    if (!s_HandlersOn)
        return;
    SDmaChain* c = s_Run;
    // An end interrupt of a transfer that is not one of the tasks'.
    if (c->current < 0 || c->current >= c->count)
        return;
    SDmaTask& mine  = which == 0 ? c->vif[c->current] : c->gif[c->current];
    SDmaTask& other = which == 0 ? c->gif[c->current] : c->vif[c->current];
    mine.done       = 1;
    // The first of the two channels to end only leaves its mark; the second one moves the chain
    // on. With two tasks, current goes 0 to 1 and launches pair 1, then 1 to 2, which equals count
    // and finishes the chain.
    if (!other.done)
        return;
    c->current += 1;
    if (c->current == c->count)
        c->finished = 1;
    else
        LaunchTask(c->vif[c->current], c->gif[c->current]);
}

int VifInterruptHandler(int channel)
{
    if (s_HandlersOn)
        GenericInterruptHandler(channel, 0);
    ExitHandler();
    return 0;
}

int GifInterruptHandler(int channel)
{
    if (s_HandlersOn)
        GenericInterruptHandler(channel, 1);
    ExitHandler();
    return 0;
}

const SDmaChain& DMAMAN_GetBuildChain() { return *s_Build; }

const SDmaChain& DMAMAN_GetRunChain() { return *s_Run; }
