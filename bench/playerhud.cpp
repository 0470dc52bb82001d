// The player's HUD in the sample's arena: one update and one drawing a frame
// with four bosses on its boss bar (one dying and coming back each second)
// and the reticule switching between its three sets frame by frame (no
// target, a special-attack target, a lock-on target).
// Figures on the shared 8-helper machine (Release): 14 us a frame for the
// update and the drawing (32 sprites queued, the ammunition text printed),
// the GS model's flip left out of the timing (with it about 1.2 ms).
#include "BenchEngine.h"
#include "actors/behaviours/ActorHealth.h"
#include "enemies/bosses/HeloBoss.h"
#include "player/ArenaWorld.h"

#include <benchmark/benchmark.h>

namespace
{
void BM_PlayerHUDFrame(benchmark::State& state)
{
    BENCH_StartEngine();
    {
        ArenaWorld  w(ArenaWorld::WITHOUT_SCRIPT);
        CPlayerHUD* hud = w.player ? w.player->HUD() : nullptr;
        if (!hud || !w.problems.empty())
        {
            state.SkipWithError(w.problems.empty() ? "no HUD" : w.problems.c_str());
            return;
        }
        CActorHealth* healths[4] = {};
        for (CActorHealth*& h : healths)
        {
            CHeloBoss* boss = new CHeloBoss;
            w.level.AddActor(boss, nullptr);
            h = CActorHealth::AddHealthInfo(*boss);
            h->SetMaxHealth(100.0f);
            h->SetHealth(100.0f, 1, 0);
            hud->AddBoss(boss, 0.97f, 0.15f);
        }
        CActor* special = new CActor;
        CActor* lockOn  = new CActor;
        w.level.AddActor(special, nullptr);
        w.level.AddActor(lockOn, nullptr);
        special->m_TypeFlags = 0x01000000;
        lockOn->m_TypeFlags  = 0x20;
        CActor* targets[3]   = {nullptr, special, lockOn};
        int     frames       = 0;
        for (auto _ : state)
        {
            w.player->SetCurrentTargets(targets[frames % 3], nullptr);
            healths[0]->SetHealth(float(frames % 60), 1, 0);
            hud->Update(ArenaWorld::dt);
            ENG_BeginRenderMode();
            hud->Render();
            ENG_EndRenderMode();
            // The GS model's work on the flip is the engine's, not the HUD's.
            state.PauseTiming();
            ENG_PageFlip();
            state.ResumeTiming();
            ++frames;
        }
        w.player->SetCurrentTargets(nullptr, nullptr);
        state.counters["frames"] = benchmark::Counter(double(frames));
    }
    ENG_Deactivate();
    x_Kill();
}
BENCHMARK(BM_PlayerHUDFrame)->Unit(benchmark::kMicrosecond);
} // namespace
