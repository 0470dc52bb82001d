// The actor cost page over 3,000 actors (the 132 rows of the largest show and
// skip kept in one pass) against a full sort of the same candidates.
#include "BenchGame.h"
#include "debug/DebugMessages.h"
#include "debug/DebugSettings.h"
#include "game/GameProfiling.h"
#include "game/level/Level.h"
#include "support/ScopedGlobals.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <random>
#include <vector>

namespace
{
// Both benchmarks build the same yard of actors with pseudo-random update costs, then time one way
// of ranking them: the debug page as the game runs it, or a plain gather and stable sort. The
// yard's constructor writes the page's show and skip counts into the global debug settings, and
// its destructor resets them.
constexpr int kActors = 3000;

struct CostYard
{
    CostYard()
    {
        CGame::CLevelCreationInfo r;
        r.m_FileName = "$/Levels/Costs.atr";
        level        = game.PushLevel(r);
        // The fixed seed gives every yard the same costs, so both benchmarks rank equal data.
        std::mt19937 random(11);
        for (int i = 0; i < kActors; ++i)
        {
            CActor* a = new CActor;
            level->SpawnActor(a, nullptr);
            // Costs run from 0 to 4.999 in steps of 0.001: a draw of 1234 gives 1.234.
            a->m_UpdateCost = float(random() % 5000) * 0.001f;
            actors.push_back(a);
        }
        DebugSettings::ActorCostProfile.m_Show =
            DebugSettings::CActorCostProfileSettings::m_MaximumNumberOfActorsToShow;
        DebugSettings::ActorCostProfile.m_Skip =
            DebugSettings::CActorCostProfileSettings::m_MaximumNumberOfActorsToSkip;
    }
    ~CostYard() { DebugSettings::ActorCostProfile.Reset(); }

    BenchGame            game;
    // Declared after game, so it is built from a finished game and destroyed before it.
    ScopedGame           installed{game};
    CLevel*              level = nullptr;
    std::vector<CActor*> actors;
};

void BM_ActorCostPage(benchmark::State& state)
{
    CostYard yard;
    for (auto _ : state)
    {
        GameProfiling::DebugDisplayActorCostProfile();
        // Inside the timed loop, so the page's figure includes this update.
        yard.game.m_pDebugMessages->Update(0.1f);
    }
    // Rate and invert together give seconds per actor: 1,000 iterations in 0.3 s are 3,000,000
    // actors, or 100 ns each.
    state.counters["per_actor"] = benchmark::Counter(double(state.iterations()) * kActors,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ActorCostPage)->Unit(benchmark::kMicrosecond);

// The same candidates gathered and stably sorted whole, then the rows taken.
void BM_ActorCostFullSort(benchmark::State& state)
{
    CostYard                                        yard;
    std::vector<CActorCostProfileTimingInformation> rows;
    rows.reserve(kActors);
    for (auto _ : state)
    {
        rows.clear();
        for (CLevel::CDeepIterator it(*yard.level); it.Actor(); ++it)
            rows.push_back({it.Actor()->m_UpdateCost, it.Actor()});
        // Dearest first; actors of equal cost keep the iterator's order.
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.m_Time > b.m_Time; });
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["per_actor"] = benchmark::Counter(double(state.iterations()) * kActors,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ActorCostFullSort)->Unit(benchmark::kMicrosecond);
} // namespace
