// Loading a level of 2,000 actors placed by one instance file, plain and
// compiled, and one update of the loaded level.
#include "game/level/Level.h"

#include "BenchGame.h"
#include "actors/ActorTypeList.h"
#include "data/GameServices.h"
#include "game/Game.h"
#include "lib/MemoryFiles.h"
#include "lib/PropCompiler.h"

#include <benchmark/benchmark.h>
#include <string>

namespace
{
constexpr int kActors = 2000;

// Even entries name their type by path and odd ones by "0". Actors stand one unit apart in rows of
// 50: entry 123 becomes "Box123" with Id 124 at (23, 0, 2). Ids start at 1.
std::string Instances()
{
    std::string text = "*Actors = \"$/Types/Box.atr\"\n";
    for (int i = 0; i < kActors; ++i)
        text += "*Actor = \"" + std::string(i % 2 ? "0" : "$/Types/Box.atr") + "\" { *name = \"Box" +
                std::to_string(i) + "\" *Id = " + std::to_string(i + 1) + " *Pos = { " + std::to_string(i % 50) +
                ".0, 0.0, " + std::to_string(i / 50) + ".0 } }\n";
    return text;
}

struct Fixture
{
    explicit Fixture(bool compiled)
    {
        // The members are already built when this body runs, so game is ready to be published
        // before anything loads.
        g_Game = &game;
        files.Add(GameServices::DataFileName("$/Types/Box.atr"),
                  "*Actor = \"$/Types/Box.atr\" { *Actor_Code = \"Object\" }\n");
        files.Add(GameServices::DataFileName("$/L.atr"),
                  "*Actor = \"$/L.atr\" { *Actor_Code = \"Actor\" *ActorInstances = \"$/L.ati\" }\n");
        std::vector<unsigned char> bytes;
        std::string                error;
        if (compiled)
            PROP_Compile(Instances(), "ati", bytes, error);
        else
        {
            const std::string text = Instances();
            bytes.assign(text.begin(), text.end());
        }
        // Both forms are stored under the same name, so L.atr refers to either without change and
        // only the bytes differ.
        files.Add(GameServices::DataFileName("$/L.ati"), bytes);
    }
    ~Fixture() { g_Game = nullptr; }
    MemoryFiles files;
    BenchGame   game;
};

// Each pass times the level's construction, load, reference removal and destruction together.
void Load(benchmark::State& state, bool compiled)
{
    Fixture f(compiled);
    for (auto _ : state)
    {
        CLevel level;
        level.Load(GameServices::DataFileName("$/L.atr"));
        benchmark::DoNotOptimize(level.m_TopActors.size());
        // The type list belongs to the fixture's game and outlives this level, so the level's
        // references are dropped before it is destroyed.
        f.game.m_pActorTypeList->RemoveReferences(&level);
    }
}

void BM_LevelLoadPlain(benchmark::State& state) { Load(state, false); }
void BM_LevelLoadCompiled(benchmark::State& state) { Load(state, true); }

void BM_LevelUpdate(benchmark::State& state)
{
    Fixture f(true);
    // Declared after the fixture so that it is destroyed first, while g_Game is still set.
    CLevel  level;
    level.Load(GameServices::DataFileName("$/L.atr"));
    for (auto _ : state)
        level.Update(1.0f / 60.0f);
    // Counts actors, not updates, so the rate can be compared across level sizes.
    state.SetItemsProcessed(state.iterations() * (int64_t)level.m_TopActors.size());
    f.game.m_pActorTypeList->RemoveReferences(&level);
}
} // namespace

BENCHMARK(BM_LevelLoadPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelLoadCompiled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelUpdate)->Unit(benchmark::kMicrosecond);
