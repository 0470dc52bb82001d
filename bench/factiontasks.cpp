// 200 common enemies around one target, as a street fight holds them: a
// quarter each in Patrol, Attack, TakeCover and PatrolFromCover, a third in
// AttackIdle, half asking for cover and a fifth with cover found, all
// seeing the target. BM_FactionTaskChoice runs
// the faction task selection's choice for every enemy once per iteration (a
// frame in which each enemy's task list reaches its SelectTask): what it
// reads of the enemy and the choice, without acting on it, so every frame
// sees the same enemies. Counters: time per enemy and the share of enemies
// whose choice was an action.
#include "BenchGame.h"
#include "actors/behaviours/ActorHealth.h"
#include "ai/AIWeapon.h"
#include "enemies/common/Badguy.h"
#include "enemies/factions/FactionTaskSelection.h"
#include "rules/CorvaneLevel.h"
#include "support/ScopedGlobals.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace
{
const int kFactionEnemies = 200;

void BM_FactionTaskChoice(benchmark::State& state)
{
    BenchGame     game;
    ScopedGame    installed{game};
    CCorvaneLevel level;
    CActor*       target = new CActor;
    level.AddActor(target, nullptr);
    CActorHealth::AddHealthInfo(*target)->m_MaxHealth = 10.0f;
    CActorHealth::Find(*target)->SetHealth(10.0f, 1, 0);
    const int             states[4] = {5, 9, 13, 14};
    std::vector<CBadguy*> enemies;
    for (int i = 0; i < kFactionEnemies; ++i)
    {
        auto* e = new CBadguy;
        level.AddActor(e, nullptr);
        const float a = float(i) * 0.0314159f;
        e->SetPosition(vector3(8.0f * std::sin(a), 0.0f, 8.0f * std::cos(a)));
        CActorHealth::AddHealthInfo(*e)->m_MaxHealth = 10.0f;
        CActorHealth::Find(*e)->SetHealth(10.0f, 1, 0);
        e->SetState(states[i % 4]);
        e->SetSightTarget(target);
        e->SetMode(i % 3 == 0 ? 46 : 1);
        e->m_SearchAgain  = u8(i % 2);
        e->m_SearchResult = u8(i % 5 == 0 ? 2 : 3);
        enemies.push_back(e);
    }
    long acted = 0, choices = 0;
    for (auto _ : state)
    {
        for (CBadguy* e : enemies)
        {
            const u32 action = FactionTaskSelection::Choose(FactionTaskSelection::Observe(*e));
            acted += action != FactionTaskSelection::ACTION_NONE;
            ++choices;
        }
        benchmark::ClobberMemory();
    }
    state.counters["enemy"] =
        benchmark::Counter(double(choices), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["acted"] = choices ? double(acted) / double(choices) : 0.0;
}
BENCHMARK(BM_FactionTaskChoice);
} // namespace
