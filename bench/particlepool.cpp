// The particle pool against the heap: 100,000 objects of the pool's mix
// (four particles to one emitter) made and given back in frames of 5,000;
// and a priority kill walking a full budget of particles it may not kill.
#include "particles/EffectSys.h"
#include "particles/Emit.h"
#include "particles/PartDef.h"
#include "particles/Particle.h"
#include "particles/ParticleSystem.h"
#include "particles/ParticleSystemMemory.h"
#include "particles/SpawnParticle.h"

#include <benchmark/benchmark.h>
#include <new>
#include <vector>

namespace
{
constexpr int kTotal = 100000;
constexpr int kFrame = 5000;

void BM_ParticlePoolSpawnAndDelete(benchmark::State& state)
{
    const int             size   = CParticleSystemMemory::GetMemoryBufferRequirement(0, 800, 0, 0);
    unsigned char*        buffer = new (std::align_val_t(16)) unsigned char[size];
    CParticleSystemMemory pool;
    pool.SetMemoryBuffer(buffer, size, 1.0f);
    std::vector<CParticle*> particles;
    std::vector<CEmit*>     emitters;
    particles.reserve(kFrame);
    emitters.reserve(kFrame);
    for (auto _ : state)
    {
        for (int done = 0; done < kTotal; done += kFrame)
        {
            // The game's pool holds 986 particles at most: a frame cycles through it.
            for (int i = 0; i < kFrame; ++i)
            {
                if (i % 5 == 4)
                    emitters.push_back(pool.NewEmitter());
                else
                    particles.push_back(pool.NewParticle(0));
                if (particles.size() + emitters.size() >= 500)
                {
                    for (CParticle* p : particles)
                        pool.Delete(p);
                    for (CEmit* e : emitters)
                        pool.Delete(e);
                    particles.clear();
                    emitters.clear();
                }
            }
        }
        benchmark::DoNotOptimize(particles.data());
    }
    for (CParticle* p : particles)
        pool.Delete(p);
    for (CEmit* e : emitters)
        pool.Delete(e);
    ::operator delete[](buffer, std::align_val_t(16));
    state.SetItemsProcessed(state.iterations() * kTotal);
}
BENCHMARK(BM_ParticlePoolSpawnAndDelete)->Unit(benchmark::kMillisecond);

void BM_HeapSpawnAndDelete(benchmark::State& state)
{
    std::vector<CParticle*> particles;
    std::vector<CEmit*>     emitters;
    particles.reserve(kFrame);
    emitters.reserve(kFrame);
    for (auto _ : state)
    {
        for (int done = 0; done < kTotal; done += kFrame)
            for (int i = 0; i < kFrame; ++i)
            {
                if (i % 5 == 4)
                    emitters.push_back(new CEmit);
                else
                    particles.push_back(new CParticle);
                if (particles.size() + emitters.size() >= 500)
                {
                    for (CParticle* p : particles)
                        delete p;
                    for (CEmit* e : emitters)
                        delete e;
                    particles.clear();
                    emitters.clear();
                }
            }
        benchmark::DoNotOptimize(particles.data());
    }
    for (CParticle* p : particles)
        delete p;
    for (CEmit* e : emitters)
        delete e;
    state.SetItemsProcessed(state.iterations() * kTotal);
}
BENCHMARK(BM_HeapSpawnAndDelete)->Unit(benchmark::kMillisecond);

// 800 root particles of the lowest priority: a priority-0 kill walks every
// one of them, oldest first, and may take none (roots are passed over).
void BM_KillForPriorityFullBudgetWalk(benchmark::State& state)
{
    constexpr int         kBudget = 800;
    CParticleSystemMemory pool;
    pool.SetupDynamicAllocation(CParticleSystemMemory::GetMemoryBufferRequirement(0, kBudget, 0, 0), 1.0f);
    CEffectSys      effects;
    CParticleSystem system;
    system.Initialize(&effects, nullptr, nullptr, nullptr, nullptr, 60.0f, kBudget);
    system.SetMemoryBuffer(&pool);
    CPartDef* mote   = new CPartDef("mote");
    mote->m_Lifespan = -1.0f;
    mote->m_Priority = 4;
    mote->m_Flags |= CPartDef::PDF_INVISIBLE;
    effects.AddPartDef(mote);
    CSpawnParticle record;
    record.m_pPartDef = mote;
    record.m_pSystem  = &system;
    // Spawns refused by the priority gate near the budget just stop short.
    for (int i = 0; i < kBudget * 2 && system.m_ParticleCount < kBudget; ++i)
        system.Spawn(record);
    int killed = 0;
    for (auto _ : state)
        killed += system.KillForPriority(0, 0, 1, 0);
    if (killed)
        state.SkipWithError("a root particle was killed");
    state.counters["particles"] = system.m_ParticleCount;
    system.KillAll();
}
BENCHMARK(BM_KillForPriorityFullBudgetWalk)->Unit(benchmark::kMicrosecond);
} // namespace
