// The memory bar's heap walk over 20,000 blocks: all used (the walk alone,
// nothing drawn over the red bar), and in runs of four free blocks between
// used ones (4,000 green segments through the immediate mode, then the
// flip).
// Figures on the shared 8-helper machine (Release): the walk 91 us (4.6 ns
// a block); with 4,000 segments drawn and the flip 7.9 ms, nearly all of it
// the immediate mode and the GS model.
#include "actors/engine/MemoryBar.h"

#include "BenchEngine.h"
#include "base/x_memory.h"
#include "engine/gfx/PS2_Draw.h"
#include "support/ArenaBuffer.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int kBlocks = 20000;

struct MemoryBarHeap
{
    explicit MemoryBarHeap(int freeRun)
    {
        for (int i = 0; i < kBlocks; ++i)
        {
            x_MemBlock& b = m_Blocks[(size_t)i];
            b.RegionStart.SetAddress(0x100000u + 64u * (u32)i);
            b.RegionSize = 64;
            b.FreeFlag   = freeRun > 0 && i % (freeRun + 1) != 0 ? 1 : 0;
            b.AddrNext   = i + 1 < kBlocks ? &m_Blocks[(size_t)i + 1] : nullptr;
        }
    }
    ArenaBuffer<x_MemBlock> m_Blocks{kBlocks};
};

void BM_MemoryBarWalk(benchmark::State& state)
{
    BENCH_StartEngine();
    {
        MemoryBarHeap heap(0);
        CMemoryBar    bar;
        for (auto _ : state)
            bar.RenderBlocks(heap.m_Blocks.data(), kBlocks * 64);
    }
    ENG_Deactivate();
    x_Kill();
}
BENCHMARK(BM_MemoryBarWalk);

void BM_MemoryBarDrawnRuns(benchmark::State& state)
{
    BENCH_StartEngine();
    {
        MemoryBarHeap heap(4);
        CMemoryBar    bar;
        for (auto _ : state)
        {
            ENG_BeginRenderMode();
            DRAW_SetMode(0x05553333);
            DRAW_SetTexture(nullptr);
            bar.RenderBackground();
            bar.RenderBlocks(heap.m_Blocks.data(), kBlocks * 64);
            ENG_EndRenderMode();
            ENG_PageFlip();
        }
    }
    ENG_Deactivate();
    x_Kill();
}
BENCHMARK(BM_MemoryBarDrawnRuns);
} // namespace
