// The level's prop pass against a loop over every prop with the same tests:
// 5,000 props in a world of 2,000 x 2,000 drawn from 64 camera positions,
// most props with the game's default distances (15 and 25), a tenth with
// their own up to 150. Drawing goes to a mesh that only counts.
#include "BenchGame.h"
#include "actors/ActorTypeInfo.h"
#include "cameras/Camera.h"
#include "collision/octree/CollisionOctree.h"
#include "game/level/Level.h"
#include "render/Mesh.h"
#include "render/RenderManager.h"
#include "world/Prop.h"
#include "world/RenderOptimizer.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <random>
#include <vector>

namespace
{
// Times two ways to draw the props near a camera: the render optimizer's RenderProps, and a plain
// loop that makes the distance and facing tests on each prop itself. Both use one World, built on
// first use and kept until the process ends, so they see the same props and cameras. Each zeroes
// the mesh's draw count before its loop and reports the average draws per camera, which shows
// whether the two select the same amount of work.
constexpr int   kProps   = 5000;
constexpr int   kCameras = 64;
constexpr float kWorld   = 2000.0f;

class CountingMesh : public CMesh
{
public:
    void Render(const matrix4*) override { ++m_Draws; }
    long m_Draws = 0;
};

struct World
{
    BenchGame                           game;
    CRenderManager                      renderManager;
    CCollisionOctree                    octree;
    CLevel                              level;
    CActorTypeInfo                      type;
    CountingMesh                        mesh;
    std::vector<std::unique_ptr<CProp>> props;
    std::vector<CCamera*>               cameras;
    CRenderOptimizer                    optimizer;

    World()
    {
        g_Game                        = &game;
        g_pRenderManager              = &renderManager;
        octree.m_RootBounds.m_Min     = vector3(0, 0, 0);
        octree.m_RootBounds.m_Max     = vector3(kWorld, 50, kWorld);
        level.m_pWorldCollisionOctree = &octree;
        type.m_BoundingRadius         = 1.0f;
        type.m_pPropMesh              = &mesh;
        // Runs once the level has its octree, whose bounds hold every prop position drawn below.
        optimizer.Setup(&level);
        std::mt19937                          rng(11);
        std::uniform_real_distribution<float> at(0.0f, kWorld), unit(0.0f, 1.0f);
        for (int i = 0; i < kProps; ++i)
        {
            props.push_back(std::make_unique<CProp>(&type));
            CProp& p = *props.back();
            p.m_Matrix.SetTranslation(vector3(at(rng), unit(rng) * 5.0f, at(rng)));
            if (unit(rng) < 0.1f)
            {
                // The distances are stored squared, to be compared without a square root. A draw
                // of 0.5 gives a normal distance of 60 and a maximum of 110, stored as 3,600 and
                // 12,100.
                const float normal             = 20.0f + 80.0f * unit(rng);
                p.m_NormalDrawDistanceSquared  = normal * normal;
                p.m_MaximumDrawDistanceSquared = (normal + 50.0f) * (normal + 50.0f);
            }
            // The matrix and distances are final before the prop is handed over. The destructor
            // passes the same handle back to RemoveProp.
            optimizer.AddProp(p, p.m_RenderGridHandle);
        }
        // Cameras scattered over the world, each looking along a random
        // level direction.
        for (int i = 0; i < kCameras; ++i)
        {
            CCamera* c         = new CCamera;
            c->m_Position      = vector3(at(rng), 2.0f, at(rng));
            const float a      = 6.2831853f * unit(rng);
            // A unit vector in the horizontal plane: an angle of 0 looks along +z, a quarter turn
            // along +x.
            c->m_ViewDirection = vector3(std::sin(a), 0.0f, std::cos(a));
            cameras.push_back(c);
        }
    }
    ~World()
    {
        // Done in the destructor's body, while the optimizer and the props both still exist.
        for (auto& p : props)
            optimizer.RemoveProp(*p, p->m_RenderGridHandle);
        for (CCamera* c : cameras)
            delete c;
        // The mesh, octree, render manager and game are members of World, so the pointers to them
        // are cleared before the members are destroyed.
        type.m_pPropMesh              = nullptr;
        level.m_pWorldCollisionOctree = nullptr;
        g_pRenderManager              = nullptr;
        g_Game                        = nullptr;
    }
};

World& TheWorld()
{
    static World world;
    return world;
}

void RenderPropsGrids(benchmark::State& state)
{
    World& w       = TheWorld();
    w.mesh.m_Draws = 0;
    for (auto _ : state)
        for (CCamera* c : w.cameras)
            w.optimizer.RenderProps(*c);
    state.SetItemsProcessed(int64_t(state.iterations()) * kCameras);
    state.counters["draws/camera"] = double(w.mesh.m_Draws) / double(state.iterations() * kCameras);
}

void RenderPropsEveryProp(benchmark::State& state)
{
    World& w       = TheWorld();
    w.mesh.m_Draws = 0;
    for (auto _ : state)
        for (CCamera* c : w.cameras)
        {
            const vector3& eye  = c->m_Position;
            const vector3& look = c->m_ViewDirection;
            for (const auto& p : w.props)
            {
                // The fourth row of the matrix holds the prop's position.
                const float(&at)[4] = p->m_Matrix.m[3];
                const vector3 d(eye.x - at[0], eye.y - at[1], eye.z - at[2]);
                const float   reach = p->m_MaximumDrawDistanceSquared;
                float         d2    = d.x * d.x;
                // The squared distance grows one axis at a time so that far props drop out early.
                // A prop 200 away in x gives 40,000, over the largest reach of 22,500 (150
                // squared), and fails here. Height comes last because it differs by only a few
                // units and seldom decides.
                if (!(d2 < reach))
                    continue;
                d2 += d.z * d.z;
                if (!(d2 < reach))
                    continue;
                d2 += d.y * d.y;
                if (!(d2 < reach))
                    continue;
                // d points from the prop to the eye, so the product is negative for a prop ahead.
                // With a radius of 1, a prop 10 ahead gives -10 and is drawn, one 0.5 behind gives
                // 0.5 and is still drawn, and one 3 behind gives 3 and is skipped.
                if (!(look.x * d.x + look.y * d.y + look.z * d.z < p->m_Radius))
                    continue;
                p->RenderProp(d2);
            }
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCameras);
    state.counters["draws/camera"] = double(w.mesh.m_Draws) / double(state.iterations() * kCameras);
}
} // namespace

BENCHMARK(RenderPropsGrids);
BENCHMARK(RenderPropsEveryProp);
