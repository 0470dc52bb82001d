// 50 Halvek snipers, each with a "LaserPoint" hot point and a beam actor, in
// a level with nothing in the lasers' way, so every laser update sweeps all
// five pieces of its 50-unit ray. BM_SniperLaserUpdate places every beam once
// per iteration (a frame). Counter: time per sniper.
#include "BenchGame.h"
#include "actors/ActorTypeInfo.h"
#include "actors/HotPoints.h"
#include "actors/behaviours/ActorHealth.h"
#include "enemies/factions/HalvekSniper.h"
#include "rules/CorvaneLevel.h"
#include "support/ScopedGlobals.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace
{
const int kLaserSnipers = 50;

void BM_SniperLaserUpdate(benchmark::State& state)
{
    CActorTypeInfo type; // outlives the level
    type.m_pHotPoints = new CHotPoints;
    CHotPoint* laser  = new CHotPoint(-1, vector3(0.0f, 1.5f, 0.0f));
    laser->m_Name     = "LaserPoint";
    type.m_pHotPoints->Add(laser);
    BenchGame                   game;
    ScopedGame                  installed{game};
    CCorvaneLevel               level;
    std::vector<CHalvekSniper*> snipers;
    for (int i = 0; i < kLaserSnipers; ++i)
    {
        auto* s = new CHalvekSniper;
        level.AddActor(s, nullptr);
        s->SetActorTypeInfo(&type);
        const float a = float(i) * 0.1256637f;
        s->SetPosition(vector3(6.0f * std::sin(a), 0.0f, 6.0f * std::cos(a)));
        CActorHealth::AddHealthInfo(*s)->m_MaxHealth = 10.0f;
        CActorHealth::Find(*s)->SetHealth(10.0f, 1, 0);
        s->m_LaserHotPoint = 0;
        CActor* beam       = new CActor;
        level.AddActor(beam, nullptr);
        s->m_LaserBeam = beam;
        snipers.push_back(s);
    }
    long updates = 0;
    for (auto _ : state)
    {
        for (CHalvekSniper* s : snipers)
            s->UpdateLaserDot();
        updates += kLaserSnipers;
        benchmark::ClobberMemory();
    }
    state.counters["sniper"] =
        benchmark::Counter(double(updates), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SniperLaserUpdate);
} // namespace
