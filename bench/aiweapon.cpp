// 1,000 shots of an eight-pellet AI weapon with the muzzle test and a flash
// every shot, from a character standing in the sample yard (its walls and
// floor as the level's world). BM_AIWeaponShots spawns the pellets and
// flashes into the level's particle system (2.5 % spread, pellets live a
// second); BM_AIWeaponShotsWithoutParticles fires the same shots into a
// level without particles, so its time is the weapon's own: the muzzle
// sweep, the aim, the random draws and the matrices. The difference is the
// particle system's share. Counters: time per shot, and the
// shots of the last thousand whose pellet spawned.
#include "ai/AIWeapon.h"

#include "BenchGame.h"
#include "BenchYard.h"
#include "base/x_random.h"
#include "particles/Effect.h"
#include "particles/EffectSys.h"
#include "particles/PartDef.h"
#include "particles/ParticleContainer.h"
#include "particles/ParticleSystem.h"
#include "particles/ParticleSystemMemory.h"
#include "support/ScopedGlobals.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace
{
const int kShots = 1000;

struct AIWeaponRig
{
    explicit AIWeaponRig(bool particles)
    {
        x_srand(3);
        BENCH_AddWorld(level, BENCH_YardShape(), octree, bytes);
        if (particles)
        {
            container = new CParticleContainer(&level);
            container->InitializeParticleSystem();
            memory.SetupDynamicAllocation(CParticleSystemMemory::GetMemoryBufferRequirement(0, 20000, 0, 0), 1.0f);
            container->EnableParticleSystem(20000);
            container->m_pParticleSystem->SetMemoryBuffer(&memory);
            for (const char* name : {"pellet", "flash"})
            {
                CPartDef* def   = new CPartDef(name);
                def->m_Lifespan = name[0] == 'p' ? 1.0f : 0.05f;
                def->m_Velocity = vector3(0.0f, 0.0f, -40.0f);
                container->m_pEffectSys->AddPartDef(def);
                const x_std::string effect = x_std::string(name) + "_1Part_";
                container->m_pEffectSys->AddSimpleEffect(effect, def, nullptr, nullptr, nullptr, nullptr, nullptr);
                container->m_pEffectSys->AddQuickSpawn(
                    name, container->m_pEffectSys->FindEffect(CStringHash(effect.c_str())), nullptr);
            }
            level.m_pParticles = container;
        }
        owner = new CActor;
        level.AddActor(owner, nullptr);
        owner->SetPosition(vector3(0.0f, 0.0f, 0.0f));
        gun = new CAIWeapon;
        level.AddActor(gun, nullptr);
        gun->SetOwner(owner, -1, -1);
        gun->m_PrimaryName = "pellet";
        gun->m_FlashName   = "flash";
        gun->m_MinPellets = gun->m_MaxPellets = 8;
        gun->m_SpreadLR = gun->m_SpreadUD = 0.025f;
        gun->Setup();
        gun->SetPosition(vector3(0.0f, 1.2f, -0.6f));
    }
    ~AIWeaponRig()
    {
        level.m_pParticles = nullptr;
        delete container;
    }
    // The shots that spawned their last pellet.
    int Shots()
    {
        int spawned = 0;
        for (int i = 0; i < kShots; ++i)
            spawned += gun->FireParticle(vector3(float(i % 7) - 3.0f, 1.2f, -20.0f), -1, 1) != nullptr;
        return spawned;
    }

    CParticleSystemMemory memory; // outlives the system, which leaves it when it goes
    BenchGame             game;
    ScopedGame            installed{game};
    CCollisionOctree      octree;
    std::vector<u8>       bytes;
    CLevel                level;
    CParticleContainer*   container = nullptr;
    CActor*               owner     = nullptr;
    CAIWeapon*            gun       = nullptr;
};

void RunShots(benchmark::State& state, bool particles)
{
    AIWeaponRig rig(particles);
    int         spawned = 0;
    for (auto _ : state)
    {
        spawned = rig.Shots();
        state.PauseTiming();
        if (rig.container)
            rig.container->RemoveAll();
        state.ResumeTiming();
    }
    state.counters["spawned"]  = spawned;
    state.counters["per_shot"] = benchmark::Counter(double(state.iterations()) * kShots,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_AIWeaponShots(benchmark::State& state) { RunShots(state, true); }
void BM_AIWeaponShotsWithoutParticles(benchmark::State& state) { RunShots(state, false); }
} // namespace

BENCHMARK(BM_AIWeaponShots)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AIWeaponShotsWithoutParticles)->Unit(benchmark::kMillisecond);
