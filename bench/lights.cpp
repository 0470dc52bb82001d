// The mesh light query: 500 meshes, each moved every pass so that its static
// reduction runs, among 300 static lights bucketed by the grid, the same 300
// with the grid turned off, and 29 lights (too few for a grid).
#include "engine/gfx/SMEM.h"
#include "render/LightManager.h"
#include "world/Light.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <random>
#include <vector>

namespace
{
// Times GetThreeDirLightsNearPoint over a random but repeatable scene. Scene brings up SMEM, fills
// the manager with lights and makes one record and one position for each mesh. Query then passes
// every mesh through the manager once per iteration, keeping the same records from pass to pass,
// so what a query finds in its record comes from the previous pass.
constexpr int   kMeshes = 500;
constexpr float kWorld  = 400.0f;

struct Scene
{
    // Owns the lights, while the manager is handed bare pointers to them. Declared before manager,
    // so it is destroyed after it.
    std::vector<std::unique_ptr<CLight>> lights;
    CLightManager                        manager{nullptr};
    std::vector<LightParameters>         records;
    std::vector<vector3>                 points;

    Scene(int count, bool grid)
    {
        SMEM_InitModule(256 * 1024);
        // The fixed seed makes two scenes of 300 lights identical, so the runs with and without
        // the grid differ in nothing else.
        std::mt19937                          rng(11);
        std::uniform_real_distribution<float> at(0.0f, kWorld), reach(10.0f, 20.0f), unit(0.2f, 1.0f), size(0.5f, 3.0f);
        for (int i = 0; i < count; ++i)
        {
            CLight* light = static_cast<CLight*>(i == 0 ? CLight::MakeStaticSun() : CLight::MakeStaticPointLight());
            light->SetPosition(vector3(at(rng), 5.0f, at(rng)));
            const float R  = reach(rng);
            light->m_Scale = vector3(2 * R, 2 * R, 2 * R);
            light->SetColor(fcolor3(unit(rng), unit(rng), unit(rng)));
            lights.emplace_back(light);
            manager.AddLight(light);
        }
        if (!grid)
            manager.m_GridState = CLightManager::GRID_NONE;
        records.resize(kMeshes);
        for (LightParameters& r : records)
        {
            r.m_Radius = size(rng);
            points.push_back(vector3(at(rng), 0.0f, at(rng)));
        }
    }
    ~Scene() { SMEM_KillModule(); }
};

void Query(benchmark::State& state, int count, bool grid)
{
    Scene scene(count, grid);
    float shift = 0.0f;
    int   lit   = 0;
    for (auto _ : state)
    {
        // The shift runs 0.5, 0, 0.5 and so on, so each pass differs from the one before while the
        // meshes never drift away.
        shift = shift == 0.0f ? 0.5f : 0.0f; // moved more than 0.1: recomputed
        SMEM_StackPushMarker();
        for (int m = 0; m < kMeshes; ++m)
        {
            vector3 p = scene.points[size_t(m)] + vector3(shift, 0, 0);
            lit += scene.manager.GetThreeDirLightsNearPoint(&scene.records[size_t(m)], &p, 0);
        }
        SMEM_StackPopToMarker();
    }
    benchmark::DoNotOptimize(lit);
    state.SetItemsProcessed(state.iterations() * kMeshes);
}

void BM_Lights300WithGrid(benchmark::State& state) { Query(state, 300, true); }
void BM_Lights300WithoutGrid(benchmark::State& state) { Query(state, 300, false); }
void BM_Lights29NoGrid(benchmark::State& state) { Query(state, 29, true); }
} // namespace

BENCHMARK(BM_Lights300WithGrid);
BENCHMARK(BM_Lights300WithoutGrid);
BENCHMARK(BM_Lights29NoGrid);
