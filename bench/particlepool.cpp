// The particle pool against the heap: 100,000 objects of the pool's mix
// (four particles to one emitter) made and given back in frames of 5,000.
#include "particles/Emit.h"
#include "particles/Particle.h"
#include "particles/ParticleSystemMemory.h"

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
} // namespace
