// 30 cover-using enemies and 60 cover markers (wall edges of every side and
// free-standing ones) over a yard 40 units square, all after one target.
// BM_CoverSearchFrame runs every enemy's cover search once per iteration, as
// a frame in which each has just been asked to search again does (each drops
// its marker first, so every search walks the whole list); counters: time
// per search and the share of enemies that found cover.
#include "BenchGame.h"
#include "actors/behaviours/ActorHealth.h"
#include "ai/AIMarker.h"
#include "ai/CoverUsingEnemyAI.h"
#include "rules/CorvaneLevel.h"
#include "support/ScopedGlobals.h"

#include <benchmark/benchmark.h>
#include <random>
#include <vector>

namespace
{
const int kEnemies = 30;
const int kMarkers = 60;

void BM_CoverSearchFrame(benchmark::State& state)
{
    BenchGame     game;
    ScopedGame    installed{game};
    CCorvaneLevel level;
    std::mt19937  rng(7);
    auto          coord  = [&] { return std::uniform_real_distribution<float>(-20.0f, 20.0f)(rng); };
    CActor*       target = new CActor;
    level.AddActor(target, nullptr);
    target->SetPosition(vector3(0.0f, 0.0f, -25.0f));
    CActorHealth::AddHealthInfo(*target)->m_MaxHealth = 10.0f;
    CActorHealth::Find(*target)->SetHealth(10.0f, 1, 0);
    for (int i = 0; i < kMarkers; ++i)
    {
        auto* m = new CAIMarker;
        level.AddActor(m, nullptr);
        m->SetPosition(vector3(coord(), 0.0f, coord()));
        m->m_MarkerType   = CAIMarker::TYPE_COVER;
        m->m_CoverType    = i % 3 == 0 ? CAIMarker::COVER_FREESTANDING : CAIMarker::COVER_WALL_EDGE;
        m->m_StepOutSide  = i % 4;
        m->m_CoverRadius  = 1.5f;
        m->m_MinimumRange = 2.0f;
    }
    std::vector<CCoverUsingEnemyAI*> enemies;
    for (int i = 0; i < kEnemies; ++i)
    {
        auto* e = new CCoverUsingEnemyAI;
        level.AddActor(e, nullptr);
        e->SetPosition(vector3(coord(), 0.0f, coord()));
        e->m_CoverSearchRadius = 12.0f;
        e->m_CurrentTarget     = target;
        enemies.push_back(e);
    }
    int found = 0, searches = 0;
    for (auto _ : state)
    {
        for (CCoverUsingEnemyAI* e : enemies)
        {
            e->SetCoverObject(nullptr);
            e->m_SearchResult = CCoverUsingEnemyAI::SEARCH_NONE;
            e->m_SearchAgain  = 1;
            e->FindCover();
            found += e->CoverObject() != nullptr;
            ++searches;
        }
        benchmark::ClobberMemory();
    }
    state.counters["search"] =
        benchmark::Counter(double(searches), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["found"] = searches ? double(found) / double(searches) : 0.0;
}
BENCHMARK(BM_CoverSearchFrame);
} // namespace
