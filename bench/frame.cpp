// The engine's frame with nothing drawn but the screen clear: render pass,
// flip, DMA tasks and the software GS; beside it the shown picture's
// composition and its PNG encoding, which --shots adds to a frame (the
// game's thread only copies what is shown: CopyShown).
#include "BenchEngine.h"
#include "base/x_stdio.h"
#include "engine/PS2_Engine.h"
#include "engine/gfx/view.h"
#include "host/dma.h"
#include "host/gs.h"
#include "host/host.h"
#include "host/pad.h"
#include "host/picture.h"
#include "lib/TempDir.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>

namespace
{
struct Engine
{
    Engine()
    {
        BENCH_StartEngine();
        v.SetViewport(0, 0, 640, 448);
    }
    ~Engine()
    {
        ENG_Deactivate();
        x_Kill();
    }
    view v;
};

void BM_ClearedFrame(benchmark::State& state)
{
    Engine e;
    for (auto _ : state)
    {
        ENG_BeginRenderMode();
        ENG_EndRenderMode();
        ENG_SetActiveView(e.v);
        ENG_PageFlip();
    }
}
BENCHMARK(BM_ClearedFrame)->Unit(benchmark::kMicrosecond);

void BM_ComposePicture(benchmark::State& state)
{
    Engine e;
    for (auto _ : state)
        HOST_GsComposePicture();
}
BENCHMARK(BM_ComposePicture)->Unit(benchmark::kMicrosecond);

// What a shot costs the game's thread: the shown buffers' bytes copied,
// two 640 x 448 32-bit buffers blended as the game shows them.
void BM_CopyShown(benchmark::State& state)
{
    Engine e;
    HOST_GsWritePriv(GS_PRIV_PMODE, 3 | 1 << 5 | 0x80 << 8);
    HOST_GsWritePriv(GS_PRIV_DISPFB1, 10 << 9);
    HOST_GsWritePriv(GS_PRIV_DISPFB2, 140 | 10 << 9);
    for (unsigned r : {GS_PRIV_DISPLAY1, GS_PRIV_DISPLAY2})
        HOST_GsWritePriv(r, 636 | 50 << 12 | 3 << 23 | 2559ull << 32 | 447ull << 44);
    HostGsShown* shown = HOST_GsNewShown();
    for (auto _ : state)
        HOST_GsCopyShown(*shown);
    HOST_GsFreeShown(shown);
}
BENCHMARK(BM_CopyShown)->Unit(benchmark::kMicrosecond);

void BM_WritePng(benchmark::State& state)
{
    Engine            e;
    TempDir           folder;
    const std::string path = folder / "frame.png";
    HOST_GsComposePicture();
    for (auto _ : state)
        HOST_WritePng(path, HOST_GsPicture(), GS_PICTURE_WIDTH, GS_PICTURE_HEIGHT);
}
BENCHMARK(BM_WritePng)->Unit(benchmark::kMicrosecond);
} // namespace
