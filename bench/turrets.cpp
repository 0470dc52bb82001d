// 20 automatic turrets among 100 AI actors on a floor 80 units square with
// 30 wall pieces. The AIs (AI type 2, colliding) walk circles; each turret
// (detection radius 20, yaw limit 90 degrees) runs its frame: one task of
// its list (detect, vision, select, fire) and the two bone callbacks the
// skeleton makes for its yaw and gun bones. BM_TurretFrame updates the 20
// turrets and makes their callbacks per iteration, with the AIs moved but
// not thinking (counters: time per turret, candidates per detection, the
// share of frames a turret holds a target); BM_TurretCallbacks times the two
// callbacks of one turret aiming at a moving target. Measured in a release
// build on a loaded machine: about 1.2 us per turret and frame, 0.26 us for
// the two callbacks.
#include "BenchGame.h"
#include "BenchYard.h"
#include "actors/behaviours/ActorHealth.h"
#include "ai/BaseAI.h"
#include "assembly/Turret.h"
#include "support/ScopedGlobals.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <random>
#include <vector>

namespace
{
const float kSide    = 80.0f;
const int   kAIs     = 100;
const int   kTurrets = 20;
const int   kWalls   = 30;
const float kFrame   = 1.0f / 60.0f;

void AddTurretQuad(TOOLS_CollMesh& mesh, const vector3& a, const vector3& b, const vector3& c, const vector3& d)
{
    const u32 n = u32(mesh.vertices.size());
    for (const vector3& v : {a, b, c, d})
        mesh.vertices.push_back(v);
    mesh.faces.push_back({{n, n + 1, n + 2}, 0});
    mesh.faces.push_back({{n, n + 2, n + 3}, 0});
    mesh.faces.push_back({{n + 2, n + 1, n}, 0});
    mesh.faces.push_back({{n + 3, n + 2, n}, 0});
}

struct TurretYard
{
    TurretYard()
    {
        std::mt19937   random(17);
        TOOLS_CollMesh mesh;
        AddTurretQuad(mesh, vector3(-5, 0, -5), vector3(-5, 0, kSide + 5), vector3(kSide + 5, 0, kSide + 5),
                      vector3(kSide + 5, 0, -5));
        for (int i = 0; i < kWalls; ++i)
        {
            const float x = float(random() % int(kSide)), z = float(random() % int(kSide));
            AddTurretQuad(mesh, vector3(x, 0, z), vector3(x + 5, 0, z), vector3(x + 5, 3, z), vector3(x, 3, z));
        }
        BENCH_AddWorld(level, mesh, octree, bytes);
        for (int i = 0; i < kAIs; ++i)
        {
            CBaseAI* ai = new CBaseAI;
            level.AddActor(ai, nullptr);
            ai->m_TypeFlags = 1;
            ai->SetCollision(1.0f, 1);
            ai->SetCollides(true);
            ai->m_AIType                                  = 2;
            ai->m_AimAtHeight                             = 1.2f;
            CActorHealth::AddHealthInfo(*ai)->m_MaxHealth = 100.0f;
            ai->SetHealth(100.0f);
            ai->SetPosition(vector3(float(random() % int(kSide)), 1.0f, float(random() % int(kSide))));
            ais.push_back(ai);
            phases.push_back(float(i) * 0.3f);
        }
        for (int i = 0; i < kTurrets; ++i)
        {
            CTurret* t = new CTurret;
            level.AddActor(t, nullptr);
            t->m_ATRa      = 20.0f;
            t->m_MaxY      = 90.0f * CTurret::kDegreesToRadians;
            t->m_MaxX      = 45.0f * CTurret::kDegreesToRadians;
            t->m_EyeHeight = 1.1f;
            t->m_XBon      = 2;
            t->m_YBon      = 1;
            t->SetPosition(vector3(4.0f + 18.0f * float(i % 5), 0.0f, 8.0f + 20.0f * float(i / 5)));
            t->SetRotations(0.0f, float(i) * 0.7f, 0.0f);
            t->Setup();
            turrets.push_back(t);
        }
        level.SetupGrids();
    }
    ~TurretYard() { level.m_pWorldCollisionOctree = nullptr; }

    // The AIs walk their circles without thinking.
    void MoveAIs()
    {
        for (size_t i = 0; i < ais.size(); ++i)
        {
            phases[i] += kFrame;
            CBaseAI* ai = ais[i];
            ai->SetPosition(ai->m_Position + vector3(x_cos(phases[i]), 0.0f, x_sin(phases[i])) * (3.0f * kFrame));
        }
    }
    // The skeleton's two calls: the yaw bone on the post, the gun on it.
    static void Callbacks(CTurret& t)
    {
        matrix4 base;
        base.Identity();
        const vector3 zero(0.0f, 0.0f, 0.0f);
        const matrix4 yaw = CTurret::YRotationCallBack(&base, &base, zero, 1, &t);
        benchmark::DoNotOptimize(CTurret::XRotationCallBack(&yaw, &base, zero, 2, &t));
    }

    BenchGame             game;
    ScopedGame            installed{game};
    CCollisionOctree      octree;
    std::vector<u8>       bytes;
    CLevel                level;
    std::vector<CBaseAI*> ais;
    std::vector<float>    phases;
    std::vector<CTurret*> turrets;
};

void BM_TurretFrame(benchmark::State& state)
{
    auto yard = std::make_unique<TurretYard>();
    for (int f = 0; f < 30; ++f)
        for (CTurret* t : yard->turrets)
        {
            t->Update(kFrame);
            TurretYard::Callbacks(*t);
        }
    double frames = 0.0, held = 0.0, detected = 0.0, detections = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        yard->MoveAIs();
        state.ResumeTiming();
        for (CTurret* t : yard->turrets)
        {
            const bool detecting =
                t->m_pMode && t->m_pMode->m_pTask && *t->m_pMode->m_pTask == &CTurret::TaskDetectTargets;
            t->Update(kFrame);
            TurretYard::Callbacks(*t);
            if (detecting)
            {
                detections += 1.0;
                detected += double(t->m_DetectedTargets.size());
            }
            held += t->m_Target ? 1.0 : 0.0;
        }
        frames += 1.0;
    }
    state.counters["per_turret"] =
        benchmark::Counter(frames * kTurrets, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["candidates"] = detections > 0.0 ? detected / detections : 0.0;
    state.counters["held"]       = frames > 0.0 ? held / (frames * kTurrets) : 0.0;
}
BENCHMARK(BM_TurretFrame)->Unit(benchmark::kMicrosecond);

void BM_TurretCallbacks(benchmark::State& state)
{
    auto     yard   = std::make_unique<TurretYard>();
    CTurret& t      = *yard->turrets[0];
    CBaseAI& target = *yard->ais[0];
    t.m_Target      = &target;
    float phase     = 0.0f;
    for (auto _ : state)
    {
        phase += 0.01f;
        target.m_Position = t.m_Position + vector3(10.0f * x_cos(phase), 1.0f, 10.0f * x_sin(phase));
        TurretYard::Callbacks(t);
    }
}
BENCHMARK(BM_TurretCallbacks);
} // namespace
