// Resource requests by name: a full texture table (its reserve of 2,000
// entries) searched for the last name, and the direct look-up by handle that
// every later use makes.
#include "data/resources/ResourceCacheManager.h"
#include "data/resources/TextureResourceManager.h"
#include "ps2render/GameEngineResources.h"
#include "ps2render/ResourceManagers.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace
{
const int kEntries = 2000;

struct Table
{
    Table()
    {
        CGameEngineResources::Install();
        InstallResourceManagers();
        for (int i = 0; i < kEntries; ++i)
            held.push_back(gTextureResourceManager->ReserveResource(Name(i).c_str()));
    }
    ~Table()
    {
        held.clear();
        RemoveResourceManagers();
        CGameEngineResources::Remove();
    }
    static std::string Name(int i) { return "Data\\Textures\\Level\\Texture" + std::to_string(i) + ".tga"; }
    std::vector<TResourceHandle<x_bitmap>> held;
};

void ReserveExistingName(benchmark::State& state)
{
    Table             table;
    const std::string last = Table::Name(kEntries - 1);
    for (auto _ : state)
    {
        TResourceHandle<x_bitmap> h = gTextureResourceManager->ReserveResource(last.c_str());
        benchmark::DoNotOptimize(h.GetResourceKey());
    }
}
BENCHMARK(ReserveExistingName);

void IsLoadedByHandle(benchmark::State& state)
{
    Table                           table;
    const TResourceHandle<x_bitmap> h = table.held.back();
    for (auto _ : state)
        benchmark::DoNotOptimize(h.IsLoaded());
}
BENCHMARK(IsLoadedByHandle);
} // namespace
