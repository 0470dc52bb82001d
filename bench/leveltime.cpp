// The level's time of day: the per-frame clock step, one round of clock
// causes over actors with time-of-day links, and a half-day jump of the
// time-of-day channel told minute by minute.
#include "BenchGame.h"
#include "actors/ActorTypeList.h"
#include "data/GameServices.h"
#include "game/Game.h"
#include "game/level/Level.h"
#include "lib/MemoryFiles.h"

#include <benchmark/benchmark.h>
#include <string>

namespace
{
constexpr int kWatchers = 60;

// Actors with a time-of-day link and a daily window each.
std::string Instances()
{
    // Each actor gets two links, one on the hour and one with minute 30, whose events differ in
    // *N. Hours wrap at 24, so actor 30 uses hour 6; with 60 actors, hours 0 to 11 occur three
    // times and the rest twice.
    std::string text;
    for (int i = 0; i < kWatchers; ++i)
        text += "*Actor = \"$/Types/W.atr\" { *Pos = { " + std::to_string(i) +
                ".0, 0.0, 0.0 }\n"
                " *Link = \"L\" { *Cause = \"c_td\" { *D = -1 *H = " +
                std::to_string(i % 24) +
                " *M = 0 } *Event = \"_ctr\" { *A = 1 *N = 1 *V = 1 } }\n"
                " *Link = \"L\" { *Cause = \"c_dr\" { *D = -1 *H = " +
                std::to_string(i % 24) + " *M = 30 *MC = 15 } *Event = \"_ctr\" { *A = 1 *N = 2 *V = 1 } } }\n";
    return text;
}

// The level is a member, so it is constructed before the body sets g_Game and destroyed after the
// destructor has cleared it. Its references must go in the destructor body, while game is still
// alive.
struct Fixture
{
    Fixture()
    {
        g_Game = &game;
        files.Add(GameServices::DataFileName("$/Types/W.atr"),
                  "*Actor = \"$/Types/W.atr\" { *Actor_Code = \"Actor\" }\n");
        files.Add(GameServices::DataFileName("$/T.atr"),
                  "*Actor = \"$/T.atr\" { *Actor_Code = \"Actor\" *ActorInstances = \"$/T.ati\" }\n");
        files.Add(GameServices::DataFileName("$/T.ati"), Instances());
        // Loads last, since the type, level and instance files have to be registered first.
        level.Load(GameServices::DataFileName("$/T.atr"));
    }
    ~Fixture()
    {
        game.m_pActorTypeList->RemoveReferences(&level);
        g_Game = nullptr;
    }
    MemoryFiles files;
    BenchGame   game;
    CLevel      level;
};

void BM_LevelClockUpdate(benchmark::State& state)
{
    Fixture f;
    for (auto _ : state)
        f.level.UpdateClock(1.0f / 60.0f);
    state.SetItemsProcessed(state.iterations());
}

void BM_LevelClockEvents(benchmark::State& state)
{
    Fixture                 f;
    // A copy of the clock's time taken once. The loop does not step the clock, so each round is
    // given the same previous time.
    const CGeneralClockTime previous = f.level.Clock().m_Time;
    for (auto _ : state)
        f.level.TriggerClockEvents(&previous);
    state.SetItemsProcessed(state.iterations() * (int64_t)f.level.m_TimeOfDayActors.size());
}

void BM_LevelClockHalfDayJump(benchmark::State& state)
{
    Fixture f;
    float   fraction = 0.25f;
    for (auto _ : state)
    {
        // Alternates between 6:00 and 18:00, because setting the same fraction again would be no
        // jump. Both values are exact in binary, so comparing with == is reliable. Half of 1440
        // minutes gives the 720 counted below.
        fraction = fraction == 0.25f ? 0.75f : 0.25f;
        f.level.SetClockFractionOfDay(fraction);
    }
    // Each jump tells 720 minutes.
    state.SetItemsProcessed(state.iterations() * 720);
}
} // namespace

BENCHMARK(BM_LevelClockUpdate);
BENCHMARK(BM_LevelClockEvents);
BENCHMARK(BM_LevelClockHalfDayJump);
