// The engine's frame with nothing drawn but the screen clear: render pass,
// flip, DMA tasks and the software GS; beside it the shown picture's
// composition and its PNG encoding, which --shots adds to a frame (with
// one drawing thread the game's thread copies what is shown, CopyShown, and
// a writer composes the copy, ComposeShown; the whole of what a shot costs
// it: QueueShot).
#include "BenchEngine.h"
#include "base/x_stdio.h"
#include "engine/PS2_Engine.h"
#include "engine/gfx/view.h"
#include "host/dma.h"
#include "host/gs.h"
#include "host/host.h"
#include "host/pad.h"
#include "host/picture.h"
#include "host/shotwriter.h"
#include "lib/TempDir.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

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

// Two 640 x 448 32-bit buffers shown blended, as the game shows them.
void ShowTwoBuffers()
{
    HOST_GsWritePriv(GS_PRIV_PMODE, 3 | 1 << 5 | 0x80 << 8);
    HOST_GsWritePriv(GS_PRIV_DISPFB1, 10 << 9);
    HOST_GsWritePriv(GS_PRIV_DISPFB2, 140 | 10 << 9);
    for (unsigned r : {GS_PRIV_DISPLAY1, GS_PRIV_DISPLAY2})
        HOST_GsWritePriv(r, 636 | 50 << 12 | 3 << 23 | 2559ull << 32 | 447ull << 44);
}

// The shown buffers' bytes copied, as a shot does on the game's thread.
void BM_CopyShown(benchmark::State& state)
{
    Engine e;
    ShowTwoBuffers();
    HostGsShown* shown = HOST_GsNewShown();
    for (auto _ : state)
        HOST_GsCopyShown(*shown);
    HOST_GsFreeShown(shown);
}
BENCHMARK(BM_CopyShown)->Unit(benchmark::kMicrosecond);

// A writer thread's composition of a copied shot, on one thread.
void BM_ComposeShown(benchmark::State& state)
{
    Engine e;
    ShowTwoBuffers();
    HostGsShown* shown = HOST_GsNewShown();
    HOST_GsCopyShown(*shown);
    std::string rgb(GS_PICTURE_WIDTH * GS_PICTURE_HEIGHT * 3, '\0');
    for (auto _ : state)
        HOST_GsComposeShown(*shown, reinterpret_cast<unsigned char*>(rgb.data()));
    HOST_GsFreeShown(shown);
}
BENCHMARK(BM_ComposeShown)->Unit(benchmark::kMicrosecond);

// What a --shots frame costs the game's thread: the wall time of queueing
// one shot (its picture composed by the drawing threads after the frame's
// work, or with one thread a copy; the hand-over to the writer threads) and
// of a frame's work after it (2-3 ms of arithmetic, which the writers' work beside it
// may delay on a busy machine), against that work alone (FrameWork). The
// writers keep up: each shot is written, and a frame's time passes, before
// the next.
double g_sink = 0;
void   FrameWork()
{
    double x = 1.0;
    for (int i = 0; i < 2000000; ++i)
        x = x * 1.0000001 + 1e-9;
    g_sink += x;
}

void ShotFrames(benchmark::State& state, bool shot)
{
    Engine e;
    ShowTwoBuffers();
    // The drawing threads a --shots run gets.
    HostConfig shots = HOST_Config();
    shots.shotEvery  = 1;
    HOST_GsSetThreads(HOST_DefaultGsThreads(shots));
    TempDir     folder;
    std::string paths[2] = {folder / "a.png", folder / "b.png"};
    int         frame    = 0;
    for (auto _ : state)
    {
        if (shot)
            HOST_QueueShot(paths[frame & 1], frame);
        FrameWork();
        HOST_GsDrawQueued(); // the picture, composed by the drawing threads
        ++frame;
        state.PauseTiming();
        HOST_FinishShots();
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
        state.ResumeTiming();
    }
    HOST_GsSetThreads(HOST_GsDefaultThreads());
}
void BM_FrameWork(benchmark::State& state) { ShotFrames(state, false); }
void BM_QueueShot(benchmark::State& state) { ShotFrames(state, true); }
BENCHMARK(BM_FrameWork)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_QueueShot)->Unit(benchmark::kMicrosecond)->UseRealTime();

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
