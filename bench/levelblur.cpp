// The level blur over a 640 x 448 frame: writing its packets for the six
// tiles of the 256 x 256 offscreen target (raw mode, target switches and
// the four packets each; "items_per_second" is blurs written a second), and
// the whole frame with the GS drawing them, beside a frame with nothing.
#include "BenchEngine.h"
#include "base/x_stdio.h"
#include "engine/PS2_Engine.h"
#include "engine/gfx/view.h"
#include "host/dma.h"
#include "host/gs.h"
#include "host/host.h"
#include "host/pad.h"
#include "ps2render/effects/BlurEffect.h"
#include "render/OrderedRender.h"

#include <benchmark/benchmark.h>

namespace
{
struct Engine
{
    Engine()
    {
        BENCH_StartEngine();
        v.SetViewport(0, 0, 640, 448);
        ENG_SetActiveView(v);
        COrderedRender::Install();
        blur.m_strength = 1.0f;
        blur.SetData(20.0f, -1.0f, -1.0f, -1.0f, 0, nullptr);
    }
    ~Engine()
    {
        ENG_Deactivate();
        x_Kill();
    }
    view        v;
    CBlurEffect blur;
};

void BM_LevelBlurPackets(benchmark::State& state)
{
    // Fifty full-screen blurs fit in a frame's display list; the frame's
    // drawing is left out of the time.
    constexpr int kPerFrame = 50;
    Engine        e;
    for (auto _ : state)
    {
        state.PauseTiming();
        ENG_BeginRenderMode();
        state.ResumeTiming();
        for (int i = 0; i < kPerFrame; ++i)
            e.blur.Render();
        state.PauseTiming();
        ENG_EndRenderMode();
        ENG_PageFlip();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kPerFrame);
}
BENCHMARK(BM_LevelBlurPackets)->Unit(benchmark::kMicrosecond)->Iterations(10);

void BM_LevelBlurFrame(benchmark::State& state)
{
    Engine e;
    for (auto _ : state)
    {
        ENG_BeginRenderMode();
        e.blur.Render();
        ENG_EndRenderMode();
        ENG_PageFlip();
    }
}
BENCHMARK(BM_LevelBlurFrame)->Unit(benchmark::kMicrosecond);

void BM_ClearedFrame(benchmark::State& state)
{
    Engine e;
    for (auto _ : state)
    {
        ENG_BeginRenderMode();
        ENG_EndRenderMode();
        ENG_PageFlip();
    }
}
BENCHMARK(BM_ClearedFrame)->Unit(benchmark::kMicrosecond);
} // namespace
