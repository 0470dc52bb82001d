// Emitters over a frame: idle emitters checked, and emitters on shapes
// emitting into the stand-in particle system.
#include "base/x_random.h"
#include "particles/Effect.h"
#include "particles/EffectSys.h"
#include "particles/Emit.h"
#include "particles/PartDef.h"
#include "particles/ParticleSystem.h"

#include <benchmark/benchmark.h>

namespace
{
// A registry with one emitter definition ("fountain") whose emitted spark
// lives a second; emitters are spawned through the effect "fountain_fx".
struct Rig
{
    Rig(int capacity, float timeEach, int shape, int points)
    {
        x_srand(7);
        system.Initialize(&effects, nullptr, 60.0f, capacity);
        CPartDef* spark = new CPartDef("spark");
        spark->LIFESPAN = 1.0f;
        spark->VELOCITY = vector3(0.0f, 2.0f, 0.0f);
        effects.AddPartDef(spark);
        effects.AddSimpleEffect("spark_simpleadd", spark, nullptr, nullptr, nullptr, nullptr, nullptr);
        CPartDef* body = new CPartDef("body");
        body->LIFESPAN = 0.0f;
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
        item.m_pEmitDef = effects.FindEmitDef(CStringHash("fountain"));
        CEffect effect;
        effect.m_NameHash = "fountain_fx";
        effect.AddEffectItem(item);
        effects.AddEffect(effect);
    }
    ~Rig() { system.KillAll(); }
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
    void Frame()
    {
        now += 1.0f / 60.0f;
        system.SetTime(now);
        system.Advance();
    }
    CEffectSys      effects;
    CParticleSystem system;
    float           now = 0.0f;
};

// 2,000 emitters waiting out a long interval: the per-frame check alone.
void BM_IdleEmittersPerFrame(benchmark::State& state)
{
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
        Rig rig(100 + 100 * 130, 1.0f / 120.0f, CEmitDef::CIRCLE, 24);
        rig.SpawnEmitters(100);
        for (int frame = 0; frame < 60 * 60; ++frame)
            rig.Frame();
        for (CParticle* p = rig.system.m_pFirstRoot; p; p = p->m_pNext)
            emitted += static_cast<CEmit*>(p)->GetEmittedCount();
    }
    state.SetItemsProcessed(emitted);
}
BENCHMARK(BM_HundredEmittersForAMinute)->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace
