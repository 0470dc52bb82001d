// The graphics path without the GS: a frame's display list walked by the DMA
// controller through VIF1 into the GIF, VIF1 unpacks into VU1 memory, and the
// GIF's PACKED decoding, each beside a memcpy of the same bytes.
#include "host/dma.h"

#include "host/vif.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace
{
class NullSink : public HostGifSink
{
public:
    void WriteReg(u32, u64 data) override { benchmark::DoNotOptimize(data); }
    void WriteImage(const void* data, u32) override { benchmark::DoNotOptimize(data); }
};

struct alignas(16) Quad
{
    u32 w[4];
};

// Register packets as the engine writes them: CNT tag, NOP NOP FLUSH DIRECT,
// a PACKED GIF tag and four A+D writes; the list ends with END.
std::vector<Quad> DisplayList(size_t bytes)
{
    std::vector<Quad> q;
    while ((q.size() + 8) * 16 < bytes)
    {
        q.push_back({{0x10000006, 0, 0, 0}}); // CNT 6
        q.push_back({{0, 0, 0x11000000, 0x50000005}});
        q.push_back({{0x8004, 0x10000000, 0xE, 0}});
        for (u32 i = 0; i < 4; ++i)
            q.push_back({{i, 0, 0x40 + i, 0}});
    }
    q.push_back({{0xF0000000, 0, 0, 0}}); // END with interrupt
    return q;
}

void SendDisplayList(benchmark::State& state)
{
    NullSink sink;
    HOST_DmaResetAll();
    HOST_GifSetSink(&sink);
    std::vector<Quad> list = DisplayList(0xE0000);
    sceDmaChan*       vif1 = sceDmaGetChan(SCE_DMA_VIF1);
    for (auto _ : state)
        sceDmaSend(vif1, list.data());
    state.SetBytesProcessed(state.iterations() * list.size() * 16);
    HOST_GifSetSink(nullptr);
}
BENCHMARK(SendDisplayList);

void MemcpyDisplayList(benchmark::State& state)
{
    std::vector<Quad> list = DisplayList(0xE0000), copy(list.size());
    for (auto _ : state)
    {
        std::memcpy(copy.data(), list.data(), list.size() * 16);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * list.size() * 16);
}
BENCHMARK(MemcpyDisplayList);

// UNPACK of 256 quadwords (format from the argument: 0x6C V4-32, 0x6D V4-16,
// 0x7D V4-16 masked, 0x6F V4-5), repeated over VU1 memory.
void VifUnpack(benchmark::State& state)
{
    HOST_DmaResetAll();
    u32              cmd   = (u32)state.range(0);
    u32              bits  = (cmd & 3) == 3 ? 16 : (32 >> (cmd & 3)) * 4;
    u32              words = 256 * bits / 32;
    std::vector<u32> w     = {0x01000101, 0x20000000, 0x0000E4E4};
    for (u32 k = 0; k < 4; ++k)
    {
        w.push_back((cmd << 24) | (0 << 16) | (k * 256));
        for (u32 i = 0; i < words; ++i)
            w.push_back(i * 0x01010101u);
    }
    while (w.size() % 4)
        w.push_back(0);
    std::vector<Quad> q(w.size() / 4);
    std::memcpy(q.data(), w.data(), w.size() * 4);
    for (auto _ : state)
        HOST_Vif1Feed(q.data(), (unsigned)q.size());
    state.SetBytesProcessed(state.iterations() * 4 * 256 * 16); // bytes written to VU memory
}
BENCHMARK(VifUnpack)->Arg(0x6C)->Arg(0x6D)->Arg(0x7D)->Arg(0x6F);

// PACKED vertices: ST, RGBAQ, XYZ2 per vertex, 1024 vertices a packet.
void GifPacked(benchmark::State& state)
{
    NullSink sink;
    HOST_DmaResetAll();
    HOST_GifSetSink(&sink);
    std::vector<Quad> p;
    p.push_back({{1024 | 0x8000, 0x30000000 | (1u << 14) | (0x14u << 15), 0x512, 0}});
    for (u32 i = 0; i < 1024; ++i)
    {
        p.push_back({{0x3F000000, 0x3F000000, 0x3F800000, 0}});
        p.push_back({{0x80, 0x80, 0x80, 0x80}});
        p.push_back({{i * 16, i * 8, 0x1000, 0}});
    }
    for (auto _ : state)
        HOST_GifFeed(2, p.data(), (unsigned)p.size());
    state.SetItemsProcessed(state.iterations() * 1024);
    state.SetBytesProcessed(state.iterations() * p.size() * 16);
    HOST_GifSetSink(nullptr);
}
BENCHMARK(GifPacked);
} // namespace
