// Records what the GIF sends to the GS, and builds small packets for tests.
#pragma once

#include "host/dma.h"
#include "host/vif.h"

#include <cstring>
#include <vector>

struct GsWrite
{
    u32  reg;
    u64  data;
    bool operator==(const GsWrite& o) const { return reg == o.reg && data == o.data; }
};

class GifRecorder : public HostGifSink
{
public:
    std::vector<GsWrite> writes;
    std::vector<u8>      image;
    int                  imageCalls = 0;

    GifRecorder() { HOST_GifSetSink(this); }
    ~GifRecorder() override { HOST_GifSetSink(nullptr); }
    void WriteReg(u32 reg, u64 data) override { writes.push_back({reg, data}); }
    void WriteImage(const void* data, u32 bytes) override
    {
        ++imageCalls;
        image.insert(image.end(), (const u8*)data, (const u8*)data + bytes);
    }
    std::vector<u64> ValuesOf(u32 reg) const
    {
        std::vector<u64> v;
        for (const GsWrite& w : writes)
            if (w.reg == reg)
                v.push_back(w.data);
        return v;
    }
};

struct alignas(16) Quad
{
    u32 w[4];
};

// GIF tag: NLOOP, EOP, PRE/PRIM, FLG, NREG and the register descriptors.
inline Quad GifTag(u32 nloop, bool eop, u32 flg, u32 nreg, u64 regs, bool pre = false, u32 prim = 0)
{
    Quad q;
    q.w[0] = (nloop & 0x7FFF) | (eop ? 0x8000u : 0);
    q.w[1] = ((pre ? 1u : 0) << 14) | ((prim & 0x7FF) << 15) | ((flg & 3) << 26) | ((nreg & 15) << 28);
    q.w[2] = (u32)regs;
    q.w[3] = (u32)(regs >> 32);
    return q;
}

inline Quad AD(u32 reg, u64 data) { return Quad{{(u32)data, (u32)(data >> 32), reg, 0}}; }

// ADDR must lie in the arena: tags hold 32-bit engine addresses.
inline Quad DmaTag(u32 id, u32 qwc, const void* addr = nullptr, u32 hi0 = 0, u32 hi1 = 0)
{
    return Quad{{qwc | (id << 24), HOST_Addr(addr), hi0, hi1}};
}

inline u32 VifCode(u32 cmd, u32 num = 0, u32 imm = 0) { return (cmd << 24) | (num << 16) | imm; }
