// Two players' whole frame in the sample's arena over a 60-second pad
// script: the level's update with the first player driven by controller 0
// (walking, running, turning the aim, standing) and the second, inactive
// player running its own modes, cameras and links with it.
#include "player/ArenaWorld.h"

#include <benchmark/benchmark.h>
#include <cstdio>

namespace
{
struct PadStep
{
    int   frames;
    float lx, ly, rx;
};
// Stick 1 y runs downwards: -1 is full ahead.
constexpr PadStep kScript[] = {
    {300, 0.0f, 0.0f, 0.0f},  {600, 0.0f, -0.8f, 0.0f}, {600, 0.0f, -1.0f, 0.0f}, {300, 0.0f, 0.0f, 0.6f},
    {600, 0.0f, -1.0f, 0.0f}, {300, 0.7f, 0.0f, 0.0f},  {300, 0.0f, 0.0f, -0.6f}, {600, -0.6f, 0.6f, 0.0f},
};

void BM_TwoPlayersFrame(benchmark::State& state)
{
    ArenaWorld w(ArenaWorld::WITHOUT_SCRIPT);
    if (!w.player || !w.problems.empty())
    {
        state.SkipWithError(w.problems.empty() ? "no player" : w.problems.c_str());
        return;
    }
    CActor* second = w.level.CreateActor(*w.player->m_pTypeInfo);
    if (CPlayer* p = static_cast<CPlayer*>(second))
    {
        p->CurrentProperties().m_PlayerType = CPlayerProperties::PLAYER_SECOND;
        w.level.SpawnActor(p, nullptr);
        p->SetPosition(vector3(-2.0f, ArenaWorld::kStanding, 2.0f));
    }
    w.Frames(30);
    int frames = 0;
    for (auto _ : state)
    {
        for (const PadStep& s : kScript)
        {
            CInputManager::SetAxisValue(CPlatformJoystick::JOYSTICK_0, CPlatformJoystick::AXIS_LEFT_X, s.lx);
            CInputManager::SetAxisValue(CPlatformJoystick::JOYSTICK_0, CPlatformJoystick::AXIS_LEFT_Y, s.ly);
            CInputManager::SetAxisValue(CPlatformJoystick::JOYSTICK_0, CPlatformJoystick::AXIS_RIGHT_X, s.rx);
            w.Frames(s.frames);
            frames += s.frames;
        }
        // Back to the middle for the next run of the script.
        w.Place(vector3(0.0f, 0.0f, 0.0f));
    }
    state.counters["frames"] = benchmark::Counter(double(frames));
    state.counters["per_frame"] =
        benchmark::Counter(double(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TwoPlayersFrame)->Unit(benchmark::kMillisecond)->Iterations(2);
} // namespace
