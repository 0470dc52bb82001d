// One full-screen post-effect pass over a 640 x 448 frame through the GS
// model, per effect, beside the same frame without one: the screen copy into
// the 256 x 256 offscreen target and the effect's geometry (one quad, sixteen
// sprites, eight turned quads or nine shifted quads), then the flip that
// sends it all to the GS.
// Figures on the shared 8-helper machine (Release, wall / main-thread CPU per
// frame): no effect 1.6 / 1.4 ms; motion blur 8.0 / 4.0 ms; prism-edged blur
// 14 / 4.9 ms; radial blur 11 / 5.4 ms; gaussian filter 12.8 / 6.8 ms.
#include "BenchEngine.h"
#include "base/x_stdio.h"
#include "engine/PS2_Engine.h"
#include "engine/gfx/view.h"
#include "host/dma.h"
#include "host/gs.h"
#include "host/host.h"
#include "host/pad.h"
#include "ps2render/effects/GaussianFilterEffect.h"
#include "ps2render/effects/MotionBlurEffect.h"
#include "ps2render/effects/PrismEdgedBlurEffect.h"
#include "ps2render/effects/RadialBlurEffect.h"
#include "render/OrderedRender.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace
{
struct BlurEngine
{
    BlurEngine()
    {
        BENCH_StartEngine();
        COrderedRender::Install();
        v.SetViewport(0, 0, 640, 448);
    }
    ~BlurEngine()
    {
        ENG_Deactivate();
        x_Kill();
    }
    view v;
};

CPostEffectOrderedRenderClient* MakeEffect(int which)
{
    switch (which)
    {
    case 1:
        return CMotionBlurEffect::Alloc();
    case 2:
        return CPrismEdgedBlurEffect::Alloc();
    case 3:
        return CRadialBlurEffect::Alloc();
    case 4:
        return CGaussianFilterEffect::Alloc(0.11f);
    default:
        return nullptr;
    }
}

// 0: no effect, 1 motion blur, 2 prism-edged blur, 3 radial blur, 4 gaussian filter.
void BM_PostEffectFrame(benchmark::State& state)
{
    BlurEngine                                      e;
    std::unique_ptr<CPostEffectOrderedRenderClient> effect(MakeEffect(int(state.range(0))));
    for (auto _ : state)
    {
        ENG_BeginRenderMode();
        ENG_SetActiveView(e.v);
        if (effect)
            effect->PostRender(nullptr, &e.v);
        ENG_EndRenderMode();
        ENG_PageFlip();
    }
}
BENCHMARK(BM_PostEffectFrame)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);
} // namespace
