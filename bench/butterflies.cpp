// 300 butterflies in nested regions: ten beds of 30, each bed a box inside a
// larger box inside the garden's, so every leash search weighs three
// containing regions. BM_ButterflyUpdate runs every butterfly's update once
// per iteration (a frame of 1/60 s). Counter: time per butterfly.
#include "BenchGame.h"
#include "collision/octree/CollisionOctree.h"
#include "enemies/ambient/Butterfly.h"
#include "game/level/Level.h"
#include "support/ScopedGlobals.h"
#include "world/BoxRegion.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace
{
const int kButterflyBeds    = 10;
const int kButterfliesInBed = 30;

CBoxRegion* ButterflyBox(CLevel& level, const vector3& centre, const vector3& size)
{
    CBoxRegion* r = new CBoxRegion;
    level.AddActor(r, nullptr);
    r->SetScale(size);
    r->SetPosition(centre);
    r->Setup();
    return r;
}

void BM_ButterflyUpdate(benchmark::State& state)
{
    BenchGame        game;
    ScopedGame       installed{game};
    CLevel           level;
    CCollisionOctree world;
    level.m_pWorldCollisionOctree = &world;
    ButterflyBox(level, vector3(0.0f, 0.0f, 0.0f), vector3(200.0f, 40.0f, 200.0f));
    std::vector<CButterfly*> butterflies;
    for (int bed = 0; bed < kButterflyBeds; ++bed)
    {
        const vector3 centre(float(bed % 5) * 30.0f - 60.0f, 0.0f, float(bed / 5) * 30.0f - 15.0f);
        ButterflyBox(level, centre, vector3(20.0f, 10.0f, 20.0f));
        ButterflyBox(level, centre, vector3(8.0f, 4.0f, 8.0f));
        for (int i = 0; i < kButterfliesInBed; ++i)
        {
            CButterfly* b = new CButterfly;
            level.AddActor(b, nullptr);
            b->SetPosition(centre + vector3(float(i % 6) - 2.5f, 0.5f, float(i / 6) - 2.0f));
            b->Setup();
            b->Begin();
            butterflies.push_back(b);
        }
    }
    long updates = 0;
    for (auto _ : state)
    {
        for (CButterfly* b : butterflies)
            b->Update(1.0f / 60.0f);
        updates += long(butterflies.size());
        benchmark::ClobberMemory();
    }
    state.counters["butterfly"] =
        benchmark::Counter(double(updates), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    level.m_pWorldCollisionOctree = nullptr;
}
BENCHMARK(BM_ButterflyUpdate);
} // namespace
