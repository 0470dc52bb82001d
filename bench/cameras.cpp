// One occlusion search of the follow camera (up to 264 dome places, two
// sweeps each against a gathered subspace), as it runs inside one frame:
// against the sample yard, and against a rolling terrain of 100,000
// triangles. The camera is shut in a box, so no place is reachable from it
// and the search walks the whole dome: the worst case.
#include "BenchGame.h"
#include "BenchYard.h"
#include "base/Iff.h"
#include "cameras/FreeFollowCameraBehavior.h"
#include "cameras/ThirdPersonCamera.h"
#include "collision/CollisionGeometry.h"
#include "collision/octree/CollisionOctree.h"
#include "collision/parts/OctreeCollisionPart.h"
#include "game/level/Level.h"
#include "lib/CollWriter.h"
#include "lib/IffWriter.h"
#include "lib/ToolsCommon.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{
struct Scene
{
    std::vector<u8>                   bytes;
    std::unique_ptr<CCollisionOctree> octree = std::make_unique<CCollisionOctree>();
    BenchGame                         game;
    std::unique_ptr<CLevel>           level;
    CFreeFollowCameraBehavior*        follow = nullptr;
    vector3                           start;

    // focus and camera: where the search is made from.
    Scene(const TOOLS_CollMesh& mesh, const vector3& focusAt, const vector3& cameraAt)
    {
        g_Game = &game;
        level.reset(new CLevel);
        BENCH_AddWorld(*level, mesh, *octree, bytes);

        CActor* focus = new CActor;
        level->AddActor(focus, nullptr);
        focus->SetPosition(focusAt);
        CThirdPersonCamera* camera = new CThirdPersonCamera;
        level->AddActor(camera, nullptr);
        camera->SetPosition(cameraAt);
        camera->SetFocusActor(focus, 0);
        follow = new CFreeFollowCameraBehavior;
        level->AddActor(follow, nullptr);
        follow->SetCamera(camera);
        follow->Setup();
        start = cameraAt;
    }
    ~Scene()
    {
        level.reset();
        g_Game = nullptr;
    }

    void Search(benchmark::State& state)
    {
        int rays = 0;
        for (auto _ : state)
        {
            follow->SetPosition(start);
            benchmark::DoNotOptimize(follow->NewBruteForceOcclusionResolution());
            rays = follow->m_RayCasts;
        }
        state.counters["sweeps"] = rays;
    }
};

// A closed box of half size 1 round a point, faced both ways.
void AddBox(TOOLS_CollMesh& mesh, const vector3& box)
{
    const u32 base = u32(mesh.vertices.size());
    for (int k = 0; k < 8; k++)
        mesh.vertices.push_back(box + vector3(k & 4 ? 1.0f : -1.0f, k & 2 ? 1.0f : -1.0f, k & 1 ? 1.0f : -1.0f));
    const u32 quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads)
        for (int side = 0; side < 2; side++)
        {
            const u32 a = base + q[0], b = base + q[side ? 3 : 1], c = base + q[2], d = base + q[side ? 1 : 3];
            mesh.faces.push_back({{a, b, c}, 0});
            mesh.faces.push_back({{a, c, d}, 0});
        }
}

// 250 x 200 quads of 2 x 2 units, each split in two.
TOOLS_CollMesh Terrain()
{
    TOOLS_CollMesh mesh;
    const int      n = 250, m = 200;
    auto           h = [](float x, float z) { return 3.0f * std::sin(x * 0.05f) * std::cos(z * 0.07f); };
    for (int j = 0; j <= m; j++)
        for (int i = 0; i <= n; i++)
            mesh.vertices.push_back(vector3(i * 2.0f, h(i * 2.0f, j * 2.0f), j * 2.0f));
    for (int j = 0; j < m; j++)
        for (int i = 0; i < n; i++)
        {
            const u32 a = u32(j * (n + 1) + i), b = a + 1, c = a + u32(n + 1), d = c + 1;
            mesh.faces.push_back({{a, c, b}, 0});
            mesh.faces.push_back({{b, c, d}, 0});
        }
    return mesh;
}

void BM_OcclusionSearchYard(benchmark::State& state)
{
    // The focus actor on the yard's step, the camera shut in a box.
    const vector3  camera(5, 1, -2);
    TOOLS_CollMesh mesh = BENCH_YardShape();
    if (mesh.faces.empty())
        state.SkipWithError("the sample yard's collision mesh did not load");
    AddBox(mesh, camera);
    Scene scene(mesh, vector3(-4, 0.5f, 2), camera);
    scene.Search(state);
}
BENCHMARK(BM_OcclusionSearchYard)->Unit(benchmark::kMicrosecond);

void BM_OcclusionSearchTerrain100k(benchmark::State& state)
{
    const vector3  focus(250, 4, 200), camera(256, 5, 200);
    TOOLS_CollMesh mesh = Terrain();
    AddBox(mesh, camera);
    Scene scene(mesh, focus, camera);
    scene.Search(state);
}
BENCHMARK(BM_OcclusionSearchTerrain100k)->Unit(benchmark::kMicrosecond);
} // namespace
