// The player's normal targeting in the sample's arena with fifty enemies
// inside the auto-aim cone (within 2.5 degrees of the view, 8 to 12 units
// out): one camera probe, the cone's tests, a sight ray per candidate and
// the confirming probe each frame. Counters: probes and sight-tested
// candidates per frame.
#include "player/TargetingRig.h"

#include <benchmark/benchmark.h>

namespace
{
void BM_NormalTargetingFiftyEnemiesInTheCone(benchmark::State& state)
{
    TargetingRig w;
    if (!w.player || !w.problems.empty() || !w.Camera())
    {
        state.SkipWithError(w.problems.empty() ? "no player or camera" : w.problems.c_str());
        return;
    }
    // Small enough that the centre probe passes between them to the wall.
    for (int i = 0; i < 50; ++i)
        w.Enemy(-2.4f + 4.8f * float(i) / 49.0f + (i == 25 ? 0.05f : 0.0f), 8.0f + float(i % 5), 0.004f);
    CPlayerController& c = w.player->PlayerController();
    c.m_TargetingProbes  = 0;
    int frames           = 0;
    for (auto _ : state)
    {
        c.UpdateTargeting(ArenaWorld::dt);
        ++frames;
    }
    CActor *primary = nullptr, *secondary = nullptr;
    w.player->GetCurrentTargets(primary, secondary);
    if (!primary)
        state.SkipWithError("auto-aim chose nothing");
    state.counters["probes_per_frame"] = benchmark::Counter(double(c.m_TargetingProbes) / double(frames ? frames : 1));
}
BENCHMARK(BM_NormalTargetingFiftyEnemiesInTheCone)->Unit(benchmark::kMicrosecond);
} // namespace
