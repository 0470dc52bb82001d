// 200 law militia surrounding one target, as a street fight holds them:
// placed on a ring 3 to 10 units out, all in Surround and seeing the target,
// with the level's attack mediator handing out the melee positions. A frame
// runs every militia's Surround advance (the melee-position count, the slot
// request, the phase rules and the movement toward the goal) and the
// mediator's update. The militia move between frames, so later frames see
// them settled: four at positions, the rest hanging back. Counters: time per
// militia and the share holding a melee position after the last frame.
#include "enemies/factions/LawMilitia.h"

#include "BenchGame.h"
#include "actors/behaviours/ActorHealth.h"
#include "ai/AIAttackMediator.h"
#include "rules/CorvaneLevel.h"
#include "support/ScopedGlobals.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace
{
const int   kMilitia = 200;
const float kFrame   = 1.0f / 60.0f;

void BM_MilitiaSurround(benchmark::State& state)
{
    BenchGame     game;
    ScopedGame    installed{game};
    CCorvaneLevel level;
    auto*         mediator = new CAIAttackMediator;
    level.AddActor(mediator, nullptr);
    level.m_pAttackMediator = mediator;
    CActor* target          = new CActor;
    level.AddActor(target, nullptr);
    CActorHealth::AddHealthInfo(*target)->m_MaxHealth = 10.0f;
    CActorHealth::Find(*target)->SetHealth(10.0f, 1, 0);
    std::vector<CLawMilitia*> militia;
    for (int i = 0; i < kMilitia; ++i)
    {
        auto* m = new CLawMilitia;
        level.AddActor(m, nullptr);
        const float a = float(i) * 0.0314159f;
        const float r = 3.0f + float(i % 8);
        m->SetPosition(vector3(r * std::sin(a), 0.0f, r * std::cos(a)));
        CActorHealth::AddHealthInfo(*m)->m_MaxHealth = 10.0f;
        CActorHealth::Find(*m)->SetHealth(10.0f, 1, 0);
        m->SetSightTarget(target);
        m->m_PathComplete = 1;
        m->SetState(CLawMilitia::STATE_SURROUND);
        militia.push_back(m);
    }
    long advanced = 0;
    for (auto _ : state)
    {
        for (CLawMilitia* m : militia)
            m->AdvanceSurroundState(kFrame);
        mediator->Update(kFrame);
        advanced += kMilitia;
        benchmark::ClobberMemory();
    }
    int held = 0;
    for (const CLawMilitia* m : militia)
        held += m->m_MeleeSlot >= 0;
    state.counters["militia"] =
        benchmark::Counter(double(advanced), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["held"] = double(held) / double(kMilitia);
}
BENCHMARK(BM_MilitiaSurround);
} // namespace
