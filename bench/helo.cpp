// The helicopter boss's marker searches over a level of 40 helicopter
// markers (ten of each role) around a player 30 units away. Every search
// refreshes the shuffled marker list first. Eight blocking spheres ring the
// line from the helicopter to each gunfire marker, so most of the gunfire
// search's scatter points (up to 50 tries) are hidden and its sweeps run
// long. Counters: time per search, the level's collision query steps per
// search and the share of searches that found a goal.
//
// Figures (Release, shared machine): the marker list about 0.5 us; the
// gunfire search about 21 us with 31 query steps; the flight search about
// 15 us with 38; the rocket search about 3 us with 5.
#include "BenchGame.h"
#include "actors/behaviours/ActorHealth.h"
#include "ai/AIMarker.h"
#include "enemies/bosses/HeloBoss.h"
#include "rules/CorvaneLevel.h"
#include "support/ScopedGlobals.h"

#include <benchmark/benchmark.h>
#include <cmath>

namespace
{
const int kMarkers = 40;

const vector3 kHeloAt(0.0f, 8.0f, -40.0f);

struct HeloBench
{
    BenchGame     game;
    ScopedGame    installed{game};
    CCorvaneLevel level;
    CHeloBoss*    helo = nullptr;

    // Eight spheres round the line from the helicopter to the marker, 2.5
    // units short of it: the line itself stays clear, most scattered
    // points behind it do not.
    void Ring(const vector3& marker)
    {
        const vector3 toHelo = (kHeloAt - marker).GetNormalized();
        const vector3 u      = toHelo.Cross(vector3(0.0f, 1.0f, 0.0f)).GetNormalized();
        const vector3 v      = toHelo.Cross(u);
        for (int k = 0; k < 8; ++k)
        {
            const float b       = 6.2831853f * float(k) / 8.0f;
            CActor*     blocker = new CActor;
            level.AddActor(blocker, nullptr);
            blocker->m_TypeFlags |= 2;
            blocker->SetCollision(1.1f, 1);
            blocker->SetCollides(true);
            blocker->SetPosition(marker + toHelo * 2.5f + (u * std::cos(b) + v * std::sin(b)) * 1.5f);
        }
    }

    HeloBench()
    {
        CActor* player = new CActor;
        level.AddActor(player, nullptr);
        player->m_TypeFlags |= 1;
        player->SetCollision(0.5f, 1);
        player->SetCollides(true);
        player->SetPosition(vector3(0.0f, 0.0f, 30.0f));
        level.m_Players.push_back(player);
        for (int i = 0; i < kMarkers; ++i)
        {
            const float a = 6.2831853f * float(i) / float(kMarkers);
            auto*       m = new CAIMarker;
            level.AddActor(m, nullptr);
            const vector3 at(20.0f * std::sin(a), 5.0f, 20.0f * std::cos(a) - 10.0f);
            m->SetPosition(at);
            m->m_MarkerType  = CHeloBoss::MARKER_TYPE;
            m->m_MarkerIndex = i % 4;
            if (m->m_MarkerIndex == CHeloBoss::MARKER_GUNFIRE)
                Ring(at);
        }
        helo = new CHeloBoss;
        level.AddActor(helo, nullptr);
        helo->SetPosition(kHeloAt);
        helo->m_MinMarkerDistance                       = 3.0f;
        CActorHealth::AddHealthInfo(*helo)->m_MaxHealth = 100.0f;
        CActorHealth::Find(*helo)->SetHealth(100.0f, 1, 0);
        helo->Begin();
    }
};

template <class Search> void RunSearch(benchmark::State& state, Search search)
{
    HeloBench bench;
    int       found = 0, searches = 0;
    const u32 before = bench.level.m_CollisionQueryCounter;
    for (auto _ : state)
    {
        found += search(*bench.helo) ? 1 : 0;
        ++searches;
        benchmark::ClobberMemory();
    }
    const double queries = double(bench.level.m_CollisionQueryCounter - before);
    state.counters["search"] =
        benchmark::Counter(double(searches), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["queries"] = searches ? queries / double(searches) : 0.0;
    state.counters["found"]   = searches ? double(found) / double(searches) : 0.0;
}

void BM_HeloMarkerList(benchmark::State& state)
{
    RunSearch(state,
              [](CHeloBoss& h)
              {
                  h.UpdateMarkerList();
                  return !h.m_MarkerList.empty();
              });
}
BENCHMARK(BM_HeloMarkerList);

void BM_HeloGunfireSearch(benchmark::State& state)
{
    RunSearch(state,
              [](CHeloBoss& h)
              {
                  h.m_Direction = vector3(0.0f, 0.0f, 0.0f);
                  return h.FindGunfireGoal();
              });
}
BENCHMARK(BM_HeloGunfireSearch);

void BM_HeloFlightSearch(benchmark::State& state)
{
    RunSearch(state,
              [](CHeloBoss& h)
              {
                  h.m_MovementSpeed = 1.0f;
                  h.ChooseFlightMarker();
                  return h.m_Direction.LengthSquared() > 0.0f;
              });
}
BENCHMARK(BM_HeloFlightSearch);

void BM_HeloRocketSearch(benchmark::State& state)
{
    RunSearch(state,
              [](CHeloBoss& h)
              {
                  const vector3 at = h.m_Position;
                  h.RiseAtRocketMarker();
                  const bool moved = h.m_RocketMarker.get() != nullptr;
                  h.SetPosition(at);
                  return moved;
              });
}
BENCHMARK(BM_HeloRocketSearch);
} // namespace
