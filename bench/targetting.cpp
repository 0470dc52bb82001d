// 50 targetting enemies and the player in the sample's arena (loaded from its
// readable sources as the player tests load it; CORVANE_SOURCE_DIR names the
// source tree). Each frame the level updates every actor: the enemies
// patrol and run their detection passes (gather by cone, then one line of
// sight against the yard per call) and their selection; each enemy then
// keeps its sight target (a line of sight at most every 0.25 s), and the
// level's attack mediator takes 100 token requests, two per enemy, and
// chooses among them in its own update.
// BM_TargettingFrame counts the time per enemy and per frame, the share of
// enemies holding the player as their sight target and the tokens held.
#include "actors/behaviours/ActorHealth.h"
#include "ai/AIAttackMediator.h"
#include "ai/TargettingEnemyAI.h"
#include "player/ArenaWorld.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <random>
#include <vector>

namespace
{
const int kTargetters = 50;

struct TargettingArena
{
    TargettingArena()
    {
        if (!arena.player || !arena.problems.empty())
            return;
        arena.Place(vector3(0.0f, 0.0f, 0.0f));
        mediator = arena.level.m_pAttackMediator;
        if (!mediator)
        {
            own      = std::make_unique<CAIAttackMediator>();
            mediator = own.get();
        }
        std::mt19937 random(7);
        for (int i = 0; i < kTargetters; ++i)
        {
            CTargettingEnemyAI* e = new CTargettingEnemyAI;
            arena.level.AddActor(e, nullptr);
            e->SetPosition(vector3(float(int(random() % 18)) - 9.0f, 0.05f, float(int(random() % 18)) - 9.0f));
            e->SetRotations(0.0f, 0.1f * float(i), 0.0f);
            CActorHealth::AddHealthInfo(*e)->m_MaxHealth = 100.0f;
            e->SetHealth(100.0f);
            e->m_SightRange    = 12.0f;
            e->m_UseCone       = 1;
            e->m_EyeHeight     = 1.6f;
            e->m_AIType        = 2;
            e->m_CanTargetMask = e->m_TargettedByMask = 0xff;
            e->Setup();
            e->HandleAllResourcesLoaded(nullptr);
            e->Begin();
            e->SetState(CTargettingEnemyAI::STATE_PATROL);
            enemies.push_back(e);
        }
        // The sample's player type is of kind 8 only; as a character (kind
        // 1) the enemies' lines of sight can meet it.
        arena.player->m_TypeFlags |= 1;
        arena.player->m_AIType          = 2;
        arena.player->m_TargettedByMask = arena.player->m_CanTargetMask = 0xff;
    }
    bool Ready() const { return !enemies.empty(); }

    void Frame()
    {
        ++arena.game.m_FrameCount;
        arena.Frames(1);
        for (size_t i = 0; i < enemies.size(); ++i)
        {
            CTargettingEnemyAI* e = enemies[i];
            e->VisionCheck();
            CActor* target = e->HasSightTarget() ? e->SightTarget() : arena.player;
            mediator->RequestAttack(e, target, 0);
            mediator->RequestAttack(e, target, 1);
        }
        if (own)
            own->Update(ArenaWorld::dt);
    }

    ArenaWorld                         arena{ArenaWorld::WITHOUT_SCRIPT};
    std::unique_ptr<CAIAttackMediator> own; // when the level made none
    CAIAttackMediator*                 mediator = nullptr;
    std::vector<CTargettingEnemyAI*>   enemies;
};

void BM_TargettingFrame(benchmark::State& state)
{
    auto world = std::make_unique<TargettingArena>();
    if (!world->Ready())
    {
        state.SkipWithError(world->arena.problems.empty() ? "no player" : world->arena.problems.c_str());
        return;
    }
    for (int f = 0; f < 30; ++f)
        world->Frame();
    double frames = 0.0, holding = 0.0, tokens = 0.0;
    for (auto _ : state)
    {
        world->Frame();
        frames += 1.0;
        for (const CTargettingEnemyAI* e : world->enemies)
            holding += e->SightTarget() == world->arena.player ? 1.0 : 0.0;
        tokens += world->mediator->m_AttackCount;
    }
    state.counters["per_enemy"] =
        benchmark::Counter(frames * kTargetters, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["per_frame"] = benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["holding%"]  = frames > 0.0 ? 100.0 * holding / (frames * kTargetters) : 0.0;
    state.counters["tokens"]    = frames > 0.0 ? tokens / frames : 0.0;
}
BENCHMARK(BM_TargettingFrame)->Unit(benchmark::kMicrosecond);
} // namespace
