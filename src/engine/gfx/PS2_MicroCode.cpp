/*
 * Keeps a table of VU1 microcode packets and sends one through a DMA reference in the display list
 * when it differs from the last one sent. Registration returns the index that activation takes;
 * packets are referenced, not copied, so their memory must outlive the transfer.
 */
#include "engine/gfx/PS2_MicroCode.h"

#include "engine/gfx/display_list.h"
#include "host/fatal.h"

SMicroCode s_MCode[MICROCODE_MAX];
s32        s_MCodeCount  = 0;
s32        s_MCodeActive = -1;

int PS2_RegisterMicroCode(const char* name, void* packetStart, void* packetEnd, void* codeStart)
{
    // The start address identifies a packet: registering it again returns the first index and
    // ignores the other arguments.
    for (s32 i = 0; i < s_MCodeCount; ++i)
        if (s_MCode[i].packetStart == packetStart)
            return i;
    if (s_MCodeCount >= MICROCODE_MAX)
        HOST_Fatal("microcode table full: cannot register \"%s\" as entry %d", name ? name : "",
                   (int)MICROCODE_MAX + 1);
    SMicroCode& m = s_MCode[s_MCodeCount];
    int         n = 0;
    for (; name && name[n] && n < 31; ++n)
        m.name[n] = name[n];
    m.name[n]     = 0;
    m.packetStart = packetStart;
    m.packetEnd   = packetEnd;
    m.codeStart   = codeStart;
    return s_MCodeCount++;
}

void PS2_ActivateMicroCode(int index)
{
    if (index == s_MCodeActive)
        return;
    if (index < 0 || index >= s_MCodeCount)
        HOST_Fatal("microcode %d activated but only %d registered", index, (int)s_MCodeCount);
    const SMicroCode& m   = s_MCode[index];
    u32               qwc = (u32)((u8*)m.packetEnd - (u8*)m.packetStart) / 16;
    DList.AddTag(DMA_TAG_REF, (u16)qwc, m.packetStart);
    DList.LinkDmaSetLast(nullptr);
    s_MCodeActive = index;
}
