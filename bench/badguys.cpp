// 100 common enemies in a yard 40 units square, each after one of ten
// targets, with 20 destructible crates in the level's targetable list. Each
// iteration runs 600 frames of every enemy's update (head tracking, the
// whole AI update with its state and mode machines, the reaction damage's
// decay and the targeted flag) and, once a frame, the destructible search,
// the evade choice and a hit that every tenth frame stuns or flinches.
// BM_BadguyFrames counts the time per enemy and per frame.
#include "BenchGame.h"
#include "actors/ActorMode.h"
#include "actors/DamageInfo.h"
#include "actors/behaviours/ActorHealth.h"
#include "enemies/common/Badguy.h"
#include "rules/CorvaneLevel.h"
#include "support/ScopedGlobals.h"

#include <benchmark/benchmark.h>
#include <random>
#include <vector>

namespace
{
const int   kBadguys     = 100;
const int   kTargets     = 10;
const int   kCrates      = 20;
const int   kFrames      = 600;
const float kBadguyFrame = 1.0f / 60.0f;

void BM_BadguyFrames(benchmark::State& state)
{
    BenchGame            game;
    ScopedGame           installed{game};
    CCorvaneLevel        level;
    std::mt19937         rng(17);
    auto                 coord = [&] { return std::uniform_real_distribution<float>(-20.0f, 20.0f)(rng); };
    std::vector<CActor*> targets;
    for (int i = 0; i < kTargets; ++i)
    {
        CActor* t = new CActor;
        level.AddActor(t, nullptr);
        t->SetPosition(vector3(coord(), 0.0f, coord()));
        CActorHealth::AddHealthInfo(*t)->m_MaxHealth = 10.0f;
        CActorHealth::Find(*t)->SetHealth(10.0f, 1, 0);
        targets.push_back(t);
    }
    for (int i = 0; i < kCrates; ++i)
    {
        CActor* crate  = new CActor;
        crate->m_Flags = CCorvaneLevel::FLAG_TARGETABLE;
        level.AddActor(crate, nullptr);
        crate->SetPosition(vector3(coord(), 0.0f, coord()));
    }
    std::vector<CBadguy*> badguys;
    for (int i = 0; i < kBadguys; ++i)
    {
        auto* b = new CBadguy;
        level.AddActor(b, nullptr);
        b->SetPosition(vector3(coord(), 0.0f, coord()));
        b->m_EvadeDirections                         = 15;
        b->m_HeadTracking                            = 1;
        CActorHealth::AddHealthInfo(*b)->m_MaxHealth = 1e9f;
        CActorHealth::Find(*b)->SetHealth(1e9f, 1, 0);
        b->Setup();
        b->Begin();
        b->m_CurrentTarget = targets[size_t(i % kTargets)];
        badguys.push_back(b);
    }
    long long frames = 0, chosen = 0;
    for (auto _ : state)
    {
        for (int f = 0; f < kFrames; ++f)
        {
            for (size_t i = 0; i < badguys.size(); ++i)
            {
                CBadguy* b = badguys[i];
                b->Update(kBadguyFrame);
                b->DetectDestructibleTargets();
                chosen += b->m_DestructibleTarget.get() != nullptr;
                if (b->CanEvade())
                    benchmark::DoNotOptimize(b->GetBestEvadeDirection());
                if ((f + int(i)) % 10 == 0)
                {
                    CDamageInfo hit(f % 20 == 0 ? 25.0f : 2.0f, 0, targets[i % size_t(kTargets)], nullptr);
                    b->HandleDamage(hit, 0);
                }
            }
            ++frames;
        }
        benchmark::ClobberMemory();
    }
    const double updates = double(frames) * kBadguys;
    state.counters["enemy_frame"] =
        benchmark::Counter(updates, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["destructible"] = updates > 0.0 ? double(chosen) / updates : 0.0;
}
BENCHMARK(BM_BadguyFrames)->Unit(benchmark::kMillisecond);
} // namespace
