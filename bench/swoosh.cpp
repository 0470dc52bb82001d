// A frame of swooshes: 39 segment records (a camera-facing ribbon of 41
// points) written into the render table and sent as GS strip packets into
// the display list; then the same frame drawn by the GS model; and the
// advance of a sampled trail.
// Figures on the shared 8-helper machine (Debug -O1, wall / CPU): records and
// packets for 39 segments 4.0 / 4.0 us; the whole frame with its flip and the
// GS drawing 1.5 / 1.5 ms; the advance of 64 sampled ribbons 15 / 15 us.
#include "particles/Swoosh.h"

#include "BenchEngine.h"
#include "base/x_stdio.h"
#include "engine/PS2_Engine.h"
#include "engine/gfx/display_list.h"
#include "engine/gfx/view.h"
#include "host/dma.h"
#include "host/gs.h"
#include "host/host.h"
#include "host/pad.h"
#include "particles/swoosh/SwooshRender.h"

#include <benchmark/benchmark.h>
#include <cstring>

namespace
{
struct SwooshEngine
{
    SwooshEngine()
    {
        BENCH_StartEngine();
        v.SetViewport(0, 0, 640, 448);
        def = manager.AddSwooshDefinition();
        std::strcpy(def->m_Name, "ribbon");
        def->m_Shape       = 1;
        def->m_VertexCount = 2;
        def->m_TexType     = 2;
        def->m_UseColor    = 1;
        def->UnpackColours();
        table.Initialise(0);
        system.Initialise(&table);
        camera.Identity();
    }
    ~SwooshEngine()
    {
        system.KillAll();
        ENG_Deactivate();
        x_Kill();
    }
    // A ribbon of 41 points across the view 20 units ahead: 39 records.
    void Ribbon()
    {
        CSwoosh* s        = system.NewSwoosh("ribbon", nullptr, nullptr, nullptr, 0.0f, nullptr);
        s->m_ManualPoints = 1;
        for (int i = 0; i < 41; i++)
            s->DropInNewPoint((float)i * 0.01f, vector3(-10.0f + 0.5f * (float)i, 0.3f * (float)(i % 3), 20.0f), 0.0f,
                              vector3(1, 1, 1));
        system.Advance(0.5f);
    }

    view               v;
    CSwooshManager     manager;
    CSwooshDefinition* def;
    CRenderSwooshTable table;
    CSwooshSystem      system{100000, &manager, nullptr, 60.0f};
    matrix4            camera;
};

void BM_SwooshRecordsAndPackets(benchmark::State& state)
{
    SwooshEngine e;
    e.Ribbon();
    ENG_BeginRenderMode();
    ENG_SetActiveView(e.v);
    u8* const         start = DList.m_Cursor;
    _sceDmaTag* const last  = DList.m_LastTag;
    for (auto _ : state)
    {
        e.system.RenderSwooshes(e.camera);
        benchmark::DoNotOptimize(DList.m_Cursor);
        DList.m_Cursor  = start;
        DList.m_LastTag = last;
    }
    ENG_EndRenderMode();
}
BENCHMARK(BM_SwooshRecordsAndPackets);

void BM_SwooshFrameOnTheGs(benchmark::State& state)
{
    SwooshEngine e;
    e.Ribbon();
    for (auto _ : state)
    {
        ENG_BeginRenderMode();
        ENG_SetActiveView(e.v);
        e.system.RenderSwooshes(e.camera);
        ENG_EndRenderMode();
        ENG_PageFlip();
    }
}
BENCHMARK(BM_SwooshFrameOnTheGs)->Unit(benchmark::kMillisecond);

void BM_SwooshSampledAdvance(benchmark::State& state)
{
    SwooshEngine e;
    e.def->m_TimeEndSeg = 0.5f;
    vector3 at[64];
    float   angle = 0.0f;
    vector3 scale(1, 1, 1);
    for (int i = 0; i < 64; i++)
    {
        at[i] = vector3((float)i, 0.0f, 20.0f);
        e.system.NewSwoosh("ribbon", &at[i], &angle, &scale, 0.0f, nullptr);
    }
    float t = 0.0f;
    for (auto _ : state)
    {
        t += 1.0f / 60.0f;
        for (vector3& p : at)
            p.y = t;
        e.system.Advance(t);
    }
}
BENCHMARK(BM_SwooshSampledAdvance);
} // namespace
