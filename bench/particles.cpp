// Emitters over a frame: idle emitters checked, and emitters on shapes
// emitting into the stand-in particle system.
#include "base/x_random.h"
#include "particles/Effect.h"
#include "particles/EffectSys.h"
#include "particles/Emit.h"
#include "particles/EmitSimple.h"
#include "particles/PartDef.h"
#include "particles/ParticleSystem.h"
#include "particles/ParticleSystemMemory.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <vector>

namespace
{
// A registry with one emitter definition ("fountain") whose emitted spark
// lives a second; emitters are spawned through the effect "fountain_fx".
struct Rig
{
    // One capacity sizes the pool's slots and is handed to the system as well, so it has to cover
    // the emitters and the sparks alive at the same time.
    Rig(int capacity, float timeEach, int shape, int points)
    {
        // A fixed seed restarts the random sequence for each rig, so repeated runs emit the same
        // sparks and their times can be compared.
        x_srand(7);
        // Every slot sized for an emitter, which a particle may take too.
        pool.SetupDynamicAllocation(CParticleSystemMemory::GetMemoryBufferRequirement(0, capacity, 0, 0), 1.0f);
        system.Initialize(&effects, nullptr, nullptr, nullptr, nullptr, 60.0f, capacity);
        // The pool has its memory before the system gets it, and the system has it before anything
        // is spawned.
        system.SetMemoryBuffer(&pool);
        // Handed to the registry by pointer below; the rig keeps no pointer of its own and never
        // deletes it.
        CPartDef* spark   = new CPartDef("spark");
        spark->m_Lifespan = 1.0f;
        spark->m_Velocity = vector3(0.0f, 2.0f, 0.0f);
        effects.AddPartDef(spark);
        effects.AddSimpleEffect("spark_simpleadd", spark, nullptr, nullptr, nullptr, nullptr, nullptr);
        CPartDef* body   = new CPartDef("body");
        body->m_Lifespan = -1.0f; // lasts
        effects.AddPartDef(body);
        CEmitDef def;
        def.Default();
        def.m_NameHash      = "fountain";
        def.TIME_EACH       = timeEach;
        def.SHAPE           = shape;
        def.SHAPE_SIZE      = vector4(1.0f, 6.2831853f, 0.5f, 0.0f);
        def.POINTS_ON_SHAPE = points;
        def.RANDOM_ANGLE    = 0.2f;
        def.MIN_DIST_TO_CAM = 0.0f;
        def.MAX_DIST_TO_CAM = -1.0f;
        def.SetEmitName("spark.parx");
        effects.AddEmitDef(def);
        CEffectItem item;
        item.m_pPartDef = body;
        // The lookup has to follow AddEmitDef, and the item takes what the registry finds rather
        // than the address of def, which is gone when the constructor returns.
        item.m_pEmitDef = effects.FindEmitDef(CStringHash("fountain"));
        CEffect effect;
        effect.m_NameHash = "fountain_fx";
        effect.AddEffectItem(item);
        effects.AddEffect(effect);
    }
    // The body runs before any member is destroyed, so the particles are killed while the pool and
    // the definitions still exist.
    ~Rig() { system.KillAll(); }
    // Lays the emitters out in rows of ten, 3 units apart. The integer division picks the row: i =
    // 23 is column 3 of row 2, at (9, 0, 6).
    void SpawnEmitters(int count)
    {
        const CEffect* effect = effects.FindEffect(CStringHash("fountain_fx"));
        for (int i = 0; i < count; ++i)
        {
            matrix4 at;
            at.Identity();
            at.SetTranslation(vector3(float(i % 10) * 3.0f, 0.0f, float(i / 10) * 3.0f));
            effect->Spawn(&system, -1.0f, 1, at, nullptr, 0, nullptr);
        }
    }
    // The system is given the running total, not the step, and has to get it before Advance so
    // that the advance works with the new time.
    void Frame()
    {
        now += 1.0f / 60.0f;
        system.SetTime(now);
        system.Advance();
    }
    CParticleSystemMemory pool; // before the system, which leaves it when it goes
    // Members are destroyed in reverse order, so the definitions too outlast the system whose
    // particles point at them.
    CEffectSys            effects;
    CParticleSystem       system;
    float                 now = 0.0f;
};

// 2,000 emitters waiting out a long interval: the per-frame check alone.
void BM_IdleEmittersPerFrame(benchmark::State& state)
{
    // An interval of 1000 s is 60,000 frames of 1/60 s. The capacity leaves 100 slots beyond the
    // 2,000 emitters.
    Rig rig(2100, 1000.0f, CEmitDef::POINT, 0);
    rig.SpawnEmitters(2000);
    for (auto _ : state)
        rig.Frame();
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_IdleEmittersPerFrame);

// A minute of 100 circle emitters (fixed points) emitting 120 sparks a
// second each; items are emissions.
void BM_HundredEmittersForAMinute(benchmark::State& state)
{
    long emitted = 0;
    for (auto _ : state)
    {
        // Each emitter has about 120 sparks alive (120 a second, each living one second), so 130
        // slots apiece leave some to spare: 100 + 13,000 = 13,100. The rig is built and torn down
        // inside the loop, so both are part of the time.
        Rig rig(100 + 100 * 130, 1.0f / 120.0f, CEmitDef::CIRCLE, 24);
        rig.SpawnEmitters(100);
        for (int frame = 0; frame < 60 * 60; ++frame)
            rig.Frame();
        // The counts live in the emitters, so they are read before the rig goes at the end of the
        // pass. The cast is unchecked and relies on the root list holding emitters only.
        for (CParticle* p = rig.system.m_pRootList; p; p = p->m_pNextSibling)
            emitted += static_cast<CEmit*>(p)->GetEmittedCount();
    }
    state.SetItemsProcessed(emitted);
}
// One pass is already 3,600 frames, so the count is fixed instead of letting the library look for
// one.
BENCHMARK(BM_HundredEmittersForAMinute)->Unit(benchmark::kMillisecond)->Iterations(1);

// Simple emitters: a registry whose emitter "drift" emits the simple
// particle "mote" (long-lived, falling, spinning, fading, animating through
// a 4 x 4 atlas), each emitter on the given shape.
struct SimpleBenchRig
{
    SimpleBenchRig(int capacity, float timeEach, float delayFirst, float life)
    {
        x_srand(11);
        pool.SetupDynamicAllocation(CParticleSystemMemory::GetMemoryBufferRequirement(0, capacity, 0, 0), 1.0f);
        system.Initialize(&effects, nullptr, nullptr, nullptr, nullptr, 60.0f, capacity);
        system.SetMemoryBuffer(&pool);
        CPartDef* mote           = new CPartDef("mote");
        // Assigned, not or-ed in, so the mote carries this flag alone.
        mote->m_Flags            = CPartDef::PDF_SIMPLE_PARTICLE;
        mote->m_Lifespan         = life;
        mote->m_Velocity         = vector3(0.0f, 2.0f, 0.0f);
        mote->m_RandVelocity     = vector3(0.5f, 0.5f, 0.5f);
        mote->m_GravityRatio     = 0.1f;
        mote->m_RotationalVel.z  = 1.0f;
        mote->m_FadeOutTime      = 0.5f;
        mote->m_ScaleTo          = vector3(0.0f, 0.0f, 0.0f);
        // 16 frames at 12 a second take about 1.33 s one way. The same 16 goes to
        // SetFramesPerTexture, so the whole animation sits in one texture.
        mote->m_AnimFrameCount   = 16;
        mote->m_TextureFrameRate = 12.0f;
        mote->m_TexturePlayback  = CPartDef::PINGPONG;
        mote->SetFramesPerTexture(16);
        effects.AddPartDef(mote);
        effects.AddSimpleEffect("mote_simpleadd", mote, nullptr, nullptr, nullptr, nullptr, nullptr);
        CPartDef* body   = new CPartDef("drift_body");
        body->m_Lifespan = -1.0f; // lasts
        effects.AddPartDef(body);
        // Counts on the shapes being numbered from 0 without gaps. The number goes into both
        // names: shape 3 gives "drift3" and "drift3_fx", and Spawn builds the second again to find
        // the effect.
        for (int shape = 0; shape < CEmitDef::SHAPE_COUNT; ++shape)
        {
            CEmitDef def;
            def.Default();
            char name[32];
            std::snprintf(name, sizeof(name), "drift%d", shape);
            def.m_NameHash      = name;
            def.TIME_EACH       = timeEach;
            def.DELAY_FIRST     = delayFirst;
            def.SHAPE           = shape;
            def.SHAPE_SIZE      = vector4(1.0f, 6.2831853f, 1.0f, 5.0f);
            def.POINTS_ON_SHAPE = 40;
            def.MIN_DIST_TO_CAM = 0.0f;
            def.MAX_DIST_TO_CAM = -1.0f;
            def.CHANCE_TO_EMIT  = 0.0f;
            def.SetEmitName("mote.parx");
            def.SetFlag(CEmitDef::FLAG_EMIT_OUTSIDE_VIEW, true);
            effects.AddEmitDef(def);
            CEffectItem item;
            item.m_pPartDef = body;
            item.m_pEmitDef = effects.FindEmitDef(CStringHash(name));
            CEffect effect;
            // Overwrites the emitter's name in the same buffer, so the lookup by that name has to
            // be done by now.
            std::snprintf(name, sizeof(name), "drift%d_fx", shape);
            effect.m_NameHash = name;
            effect.AddEffectItem(item);
            effects.AddEffect(effect);
        }
        matrix4 camera;
        camera.Identity();
        // With the camera at z = -20, a ten by ten grid from z = 0 to 27 lies 20 to 47 units from
        // it along z.
        camera.SetTranslation(vector3(0.0f, 2.0f, -20.0f));
        system.SetCamera(camera);
    }
    ~SimpleBenchRig() { system.KillAll(); }
    CEmitSimple* Spawn(int shape, const vector3& at)
    {
        char name[32];
        std::snprintf(name, sizeof(name), "drift%d_fx", shape);
        matrix4 m;
        m.Identity();
        m.SetTranslation(at);
        CParticle* p = effects.FindEffect(CStringHash(name))->Spawn(&system, -1.0f, 1, m, nullptr, 0, nullptr);
        // The flag is tested before the downcast; a failed spawn or a particle that is no simple
        // emitter comes back as null.
        return p && (p->m_Flags & CParticle::PF_SIMPLE_EMITTER) ? static_cast<CEmitSimple*>(p) : nullptr;
    }
    void Frame()
    {
        now += 1.0f / 60.0f;
        system.SetTime(now);
        system.Advance();
    }
    // Declared first, as in Rig, so that it is destroyed after the system using it.
    CParticleSystemMemory pool;
    CEffectSys            effects;
    CParticleSystem       system;
    float                 now = 0.0f;
};

// 20,000 live simple particles (100 emitters of 200) advanced and prepared
// for drawing (culling, distances, placement, quad matrix and atlas cell)
// every frame; items are particles.
void BM_TwentyThousandSimpleParticlesPerFrame(benchmark::State& state)
{
    // The interval and first delay of a million seconds keep the emitters from adding motes of
    // their own, and a life of -1 keeps the motes from ending, so the number stays at 20,000
    // however many frames are run.
    SimpleBenchRig            rig(20200, 1.0e6f, 1.0e6f, -1.0f);
    std::vector<CEmitSimple*> emitters;
    for (int i = 0; i < 100; ++i)
    {
        CEmitSimple* e = rig.Spawn(CEmitDef::SPHERE_EDGE, vector3(float(i % 10) * 3.0f, 0.0f, float(i / 10) * 3.0f));
        matrix4      m;
        m.Identity();
        // The motes are emitted by hand before the timing starts, so only their upkeep is
        // measured.
        for (int k = 0; k < 200; ++k)
            e->EmitOne(0.0f, 0, m);
        emitters.push_back(e);
    }
    for (auto _ : state)
    {
        rig.Frame();
        // All the emitters come from the same effect, so the first one's definition serves for
        // every particle.
        CPartDef* def = emitters[0]->EmittedDef();
        for (CEmitSimple* e : emitters)
            for (auto* pack = e->m_pFirstPack; pack; pack = pack->m_pNext)
                for (CSimpleParticle& p : pack->m_Records)
                    RenderSimpleParticle(e, &p, def);
    }
    // A missing mote would make the frames cheaper than the name promises, so the run is marked as
    // failed instead of giving a flattering time.
    if (rig.system.m_SimpleParticleCount != 20000)
        state.SkipWithError("not 20,000 live simple particles");
    state.SetItemsProcessed(state.iterations() * rig.system.m_SimpleParticleCount);
}
BENCHMARK(BM_TwentyThousandSimpleParticlesPerFrame)->Unit(benchmark::kMicrosecond);

// A minute of emission from every shape: one simple emitter per shape, 120
// motes a second each living two seconds; items are emissions.
void BM_AMinuteFromEveryShape(benchmark::State& state)
{
    long emitted = 0;
    for (auto _ : state)
    {
        // 120 a second for two seconds is 240 motes alive per shape, plus the emitter itself; 300
        // leaves 59 over.
        SimpleBenchRig            rig(CEmitDef::SHAPE_COUNT * 300, 1.0f / 120.0f, 0.0f, 2.0f);
        std::vector<CEmitSimple*> emitters;
        // Spawn may give null; the null is kept in the list and counts as no emissions in the sum
        // below.
        for (int shape = 0; shape < CEmitDef::SHAPE_COUNT; ++shape)
            emitters.push_back(rig.Spawn(shape, vector3(float(shape) * 4.0f, 0.0f, 0.0f)));
        for (int frame = 0; frame < 60 * 60; ++frame)
            rig.Frame();
        for (CEmitSimple* e : emitters)
            emitted += e ? e->GetEmittedCount() : 0;
    }
    state.SetItemsProcessed(emitted);
}
BENCHMARK(BM_AMinuteFromEveryShape)->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace
