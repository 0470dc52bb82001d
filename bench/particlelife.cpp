// Live particles over a frame: physics particles (gravity, drag, spin, no
// collision links), formula particles through the precompiled table
// functions and through the interpreter on the same texts, and physics
// particles bouncing on a floor (the cost of the collision sweeps).
#include "base/x_random.h"
#include "collision/PhysicsTestSupport.h"
#include "data/CauseTypes.h"
#include "links/Link.h"
#include "links/LinkCause.h"
#include "links/LinkEvent.h"
#include "particles/EffectSys.h"
#include "particles/PartDef.h"
#include "particles/Particle.h"
#include "particles/ParticleSystem.h"
#include "particles/ParticleSystemMemory.h"
#include "particles/SpawnParticle.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace
{
// Counts the hits whose collision links ran.
class BenchBounceEvent : public CLinkEvent
{
public:
    void Apply(CParticle* p) const override
    {
        ++s_Hits;
        if (p && p->Level())
            p->BounceEvent(p->Level()->m_pCurrentCollision, 1.0f, 1.0f);
    }
    static inline long long s_Hits = 0;
};

struct LifeBenchRig
{
    explicit LifeBenchRig(int count)
    {
        x_srand(11);
        // Roots are emitters: the pool holds that many emitter slots.
        pool.SetupDynamicAllocation(CParticleSystemMemory::GetMemoryBufferRequirement(0, count + 16, 0, 0), 1.0f);
        // Twice the count: the spawns stay below where the priorities start
        // refusing.
        system.Initialize(&effects, nullptr, nullptr, nullptr, &world.level, 60.0f, 2 * count);
        system.SetMemoryBuffer(&pool);
        particles.reserve(size_t(count));
    }
    ~LifeBenchRig() { system.KillAll(); }
    CPartDef& Def(const char* name)
    {
        CPartDef* def   = new CPartDef(name);
        def->m_Lifespan = -1.0f;
        def->m_Speed    = 1.0f;
        effects.AddPartDef(def);
        return *def;
    }
    void SpawnGrid(CPartDef& def, int count, float height)
    {
        for (int i = 0; i < count; ++i)
        {
            CSpawnParticle r;
            r.Clear(system.m_Time);
            r.m_pPartDef       = &def;
            r.m_pSystem        = &system;
            r.m_AdvanceAtSpawn = 0;
            r.m_HasMatrix      = 1;
            r.m_Matrix.Identity();
            r.m_Matrix.SetTranslation(vector3(float(i % 70) * 0.25f - 8.0f, height, float(i / 70) * 0.25f - 8.0f));
            if (CParticle* p = system.Spawn(r))
                particles.push_back(p);
        }
        Frame(); // the first advances
    }
    // False (and the benchmark skipped) when fewer than count were spawned.
    bool SpawnAll(benchmark::State& state, CPartDef& def, int count, float height)
    {
        SpawnGrid(def, count, height);
        if (int(particles.size()) == count)
            return true;
        state.SkipWithError("not every particle was spawned");
        return false;
    }
    // One frame of every particle per iteration.
    void Run(benchmark::State& state)
    {
        for (auto _ : state)
            Frame();
        state.SetItemsProcessed(state.iterations() * int64_t(particles.size()));
    }
    void Frame()
    {
        now += 1.0f / 60.0f;
        system.SetTime(now);
        for (CParticle* p : particles)
            p->Advance();
    }

    PhysicsWorld            world;
    CParticleSystemMemory   pool;
    CEffectSys              effects;
    CParticleSystem         system;
    std::vector<CParticle*> particles;
    float                   now = 0.0f;
};

void BM_PhysicsParticlesPerFrame(benchmark::State& state)
{
    LifeBenchRig rig(5000);
    CPartDef&    def    = rig.Def("physics");
    def.m_Velocity      = vector3(0.0f, 20.0f, 0.0f);
    def.m_RandVelocity  = vector3(3.0f, 3.0f, 3.0f);
    def.m_GravityRatio  = 1.0f;
    def.m_Drag          = 0.3f;
    def.m_RotationalVel = vector3(1.0f, 2.0f, 3.0f);
    def.m_MaxVelocity   = 50.0f;
    def.SetFlag(CPartDef::PDF_PHYSICS, true);
    if (!rig.SpawnAll(state, def, 5000, 0.0f))
        return;
    rig.Run(state);
    state.counters["particles"] = double(rig.particles.size());
}
BENCHMARK(BM_PhysicsParticlesPerFrame)->Unit(benchmark::kMicrosecond);

// Arg 1: the table functions; 0: the interpreter on the same texts.
void BM_FormulaParticlesPerFrame(benchmark::State& state)
{
    LifeBenchRig rig(5000);
    CPartDef&    def = rig.Def("formula");
    def.SetFlag(CPartDef::PDF_PHYSICS, false); // moved by its formulas alone
    def.m_FormulaX    = "2*sin(45*t)";
    def.m_FormulaY    = "2*cos(45*t)-2";
    def.m_FormulaZRot = "90*t";
    if (state.range(0))
        def.LinkAllFormulae();
    if (!rig.SpawnAll(state, def, 5000, 0.0f))
        return;
    rig.Run(state);
    state.counters["particles"] = double(rig.particles.size());
}
BENCHMARK(BM_FormulaParticlesPerFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// 500 particles falling onto a floor and bouncing: the frame's cost over
// the same particles without collision links is the cost of the sweeps.
void BM_BouncingParticlesPerFrame(benchmark::State& state)
{
    LifeBenchRig rig(500);
    rig.world.AddBox(vector3(0.0f, -0.5f, 0.0f), vector3(20.0f, 0.5f, 20.0f));
    CPartDef& def      = rig.Def("bouncer");
    def.m_Velocity     = vector3(0.0f, -4.0f, 0.0f);
    def.m_GravityRatio = 1.0f;
    def.m_TextureScale = vector3(0.1f, 0.1f, 0.1f);
    def.SetFlag(CPartDef::PDF_PHYSICS, true);
    if (state.range(0))
    {
        CLink*      link   = new CLink;
        CLinkCause* cause  = CSimpleLinkCause::Make();
        cause->m_CauseType = CAUSE_COLLISION;
        link->SetCause(cause);
        link->m_Events.Add(new BenchBounceEvent);
        def.m_pLinks->Add(link);
        def.SetFlag(CPartDef::PDF_HAS_COLLISION_LINKS, true);
    }
    if (!rig.SpawnAll(state, def, 500, 0.05f))
        return;
    BenchBounceEvent::s_Hits = 0;
    rig.Run(state);
    // Hits per frame: the frame's extra cost over no links, divided by
    // these, is the cost of one hit's sweeps.
    state.counters["hits"] = benchmark::Counter(double(BenchBounceEvent::s_Hits), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BouncingParticlesPerFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
} // namespace
