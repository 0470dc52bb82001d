// The debug demon's per-frame work: picking the nearest actor in its view
// cone over a crowded level, and one update of its seven host rows.
#include "devtools/DebugDemon.h"
#include "engine/gfx/DMAMAN.h"
#include "engine/input/InputManager.h"
#include "game/level/Level.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"

#include <benchmark/benchmark.h>

namespace
{
void PossessionTargetOverALevel(benchmark::State& state)
{
    DMAMAN_ForceTasksFinished();
    CTestGame  game;
    ScopedGame installed{game};
    CLevel*    level = game.PushLevel((CLevel*)nullptr, false, true);
    for (int i = 0; i < (int)state.range(0); ++i)
    {
        CActor* a = new CActor;
        // Actors stand in rows of 100, x from -50 to 49, each row one unit further along negative
        // z. Actor 250 lands at x 0, z -3; 5000 actors fill 50 rows, down to z -50.
        a->SetPosition(float(i % 100) - 50.0f, 0.0f, -float(i / 100) - 1.0f);
        level->SpawnActor(a, nullptr);
    }
    CDebugDemon* demon = new CDebugDemon(CJoystick(), CJoystick(), {});
    level->SpawnActor(demon, nullptr);
    // At z 5 the demon stands outside the crowd, six units in z from the nearest row.
    demon->SetPosition(0.0f, 0.0f, 5.0f);
    for (auto _ : state)
        benchmark::DoNotOptimize(demon->PossessionTarget());
    // One call counts as the whole crowd, so the reported rate is per actor in the level.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(PossessionTargetOverALevel)->Arg(5000);

void HostRowsUpdate(benchmark::State& state)
{
    CDebugDemon                  demon(CJoystick(), CJoystick(), {});
    // This is a reference to the shared state of the first pad, so the writes below are visible to
    // whatever reads that pad.
    CInputManager::CDeviceState& pad = CInputManager::m_joystick[0];
    pad.m_connected                  = 1;
    pad.m_buttonsDown                = 0x20;
    // The complement of the pressed mask, cut to 24 bits: 0xFFFFDF, so no button is both down and
    // up.
    pad.m_buttonsUp                  = ~0x20u & 0xFFFFFF;
    pad.m_axis[1]                    = -0.5f;
    CDebugDemon::CHandler handler(false);
    handler.SetActions(CDebugDemon::m_HostSteeringActions, 7);
    for (auto _ : state)
        handler.Update(1.0f / 60.0f, &demon);
    benchmark::DoNotOptimize(demon.m_Steering2);
    // Resets the shared pad, or the held button and tilted axis would carry over into later
    // benchmarks.
    pad = CInputManager::CDeviceState{};
}
BENCHMARK(HostRowsUpdate);
} // namespace
