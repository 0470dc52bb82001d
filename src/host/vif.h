// VIF1 and GIF models: what the VIF1 and GIF DMA channels (and VU1's
// XGKICK) feed, exposed for tests and for tools that replay packets.
#pragma once

#include "host/allocator.h"
#include "host/types.h"

// VIF1 registers after the codes seen so far.
struct HostVif1State
{
    u32  row[4];
    u32  col[4];
    u32  mask;
    u32  cl;
    u32  wl;
    u32  mode; // STMOD: 0 normal, 1 offset, 2 difference
    u32  itop;
    u32  itops;
    u32  base;
    u32  ofst;
    u32  tops;
    u32  top;
    u32  dbf;
    u32  mark;
    bool path3Masked;
    bool stalled; // an unknown code stopped the VIF until it is reset
};

const HostVif1State& HOST_Vif1();

// Tests: true decodes every UNPACK through the general loop; the faster
// forms must write the same memory and registers.
void HOST_Vif1SetPlainUnpacks(bool plain);

// Feeds whole quadwords to VIF1 as the DMA channel would.
void HOST_Vif1Feed(const void* quadwords, unsigned qwc);

// Microprogram uploads seen (MPG): micro-memory address in 64-bit units and
// the number of 64-bit instructions.
struct HostMpgLoad
{
    u32 address;
    u32 count;
};
const host::vector<HostMpgLoad>& HOST_Vif1MpgLoads();

// Where the GIF sends what it decodes. Without a sink set, writes go to the
// GS model.
class HostGifSink
{
public:
    virtual ~HostGifSink()                               = default;
    virtual void WriteReg(u32 address, u64 data)         = 0;
    virtual void WriteImage(const void* data, u32 bytes) = 0;
};
void HOST_GifSetSink(HostGifSink* sink);
// Tests: true decodes PACKED data one descriptor at a time, also for the
// usual tags that are otherwise taken a whole loop at a time; the writes
// must come out the same.
void HOST_GifSetPlainPacked(bool plain);

// Feeds whole quadwords into the GIF on PATH (1 VU1, 2 VIF1 direct, 3 GIF DMA).
void HOST_GifFeed(int path, const void* quadwords, unsigned qwc);
// True when PATH is between packets (its last tag had EOP and is done).
bool HOST_GifPathIdle(int path);
