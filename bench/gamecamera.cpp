// One follow-camera update of the game camera behaviour in the sample yard
// (the forward ray, 2 x NRC side sweeps with NRC 4, and the fade sweep from
// the camera to the aim), and the same sweeps alone. The player stands near
// the yard's east wall, its back (the camera side) turned along x.
#include "BenchGame.h"
#include "BenchYard.h"
#include "base/Iff.h"
#include "collision/Collision.h"
#include "collision/CollisionGeometry.h"
#include "collision/octree/CollisionOctree.h"
#include "collision/parts/OctreeCollisionPart.h"
#include "game/level/Level.h"
#include "lib/CollWriter.h"
#include "lib/IffWriter.h"
#include "lib/ToolsCommon.h"
#include "player/CorvaneCamera.h"
#include "player/CorvaneCameraBehavior.h"
#include "player/Player.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{
struct Yard
{
    std::vector<u8>                   bytes;
    std::unique_ptr<CCollisionOctree> octree = std::make_unique<CCollisionOctree>();
    BenchGame                         game;
    std::unique_ptr<CLevel>           level;
    CPlayer*                          player   = nullptr;
    CCorvaneCamera*                   camera   = nullptr;
    CCorvaneCameraBehavior*           behavior = nullptr;

    Yard()
    {
        g_Game = &game;
        level.reset(new CLevel);
        BENCH_AddWorld(*level, BENCH_YardShape(), *octree, bytes);

        player = new CPlayer;
        level->AddActor(player, nullptr);
        player->m_TypeFlags = CPlayer::TYPE_PLAYER;
        player->SetPosition(vector3(7.5f, 0.0f, 2.0f));
        player->SetRotations(0.0f, 1.5707963f, 0.0f);
        camera = new CCorvaneCamera;
        level->AddActor(camera, nullptr);
        camera->Setup();
        camera->SetFocusActor(player, 1);
        behavior = new CCorvaneCameraBehavior;
        level->AddActor(behavior, nullptr);
        behavior->SetCamera(camera);
        behavior->Setup();
        behavior->m_TurnOnTime = 0.0f;
        behavior->TurnOn();
        player->m_CameraBehavior = behavior;
    }
    ~Yard()
    {
        level.reset();
        g_Game = nullptr;
    }
};

void BM_FollowCameraUpdateYard(benchmark::State& state)
{
    Yard y;
    for (auto _ : state)
    {
        y.camera->ClearPositions();
        y.behavior->UpdateCameraPosition(*y.player, *y.camera, 1.0f / 60.0f, 0);
    }
    state.counters["remembered"]  = y.behavior->m_OcclusionRemembered;
    state.counters["forward hit"] = y.behavior->m_ForwardHit;
}
BENCHMARK(BM_FollowCameraUpdateYard)->Unit(benchmark::kMicrosecond);

// The same sweeps without the follow arithmetic: the forward ray and side
// probes of the occlusion test, and the fade sweep.
void BM_FollowCameraSweepsYard(benchmark::State& state)
{
    Yard          y;
    const vector3 aim = y.player->PlayerController().TargetingMatrix().GetTranslation();
    y.behavior->UpdateCameraPosition(*y.player, *y.camera, 1.0f / 60.0f, 0);
    const vector3 at = y.behavior->m_Position;
    for (auto _ : state)
    {
        vector3 point;
        float   fraction = 1.0f;
        benchmark::DoNotOptimize(y.behavior->IsFocusActorOccludedFromPosition(at, point, fraction));
        CCollision c;
        benchmark::DoNotOptimize(
            y.level->FindClosestBlockingCollisionFromSphere(c, y.behavior, -1, at, aim - at, 1.0f, 0, 0, 0, nullptr));
    }
}
BENCHMARK(BM_FollowCameraSweepsYard)->Unit(benchmark::kMicrosecond);
} // namespace
