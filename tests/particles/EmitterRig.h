// A registry and a stand-in particle system with one emitter definition
// emitting a long-lived spark, stepped by fixed frames with the generator
// seeded.
#pragma once

#include "base/x_random.h"
#include "particles/Effect.h"
#include "particles/EffectSys.h"
#include "particles/Emit.h"
#include "particles/PartDef.h"
#include "particles/ParticleSystem.h"
#include "support/ParticlePool.h"

#include <vector>

// Set fields of m_Def before calling Spawn, which registers a copy; later changes to it do not
// reach the emitter. The spark and the body are shared by pointer.
struct EmitterRig
{
    explicit EmitterRig(int capacity = 200)
    {
        x_srand(1234);
        m_System.Initialize(&m_Effects, nullptr, nullptr, nullptr, nullptr, 60.0f, capacity);
        m_Pool.Bind(&m_System);
        m_Spark             = new CPartDef("spark");
        m_Spark->m_Lifespan = 100.0f;
        m_Effects.AddPartDef(m_Spark);
        // The one-item effect that the loader would add is registered by hand.
        // SetEmitName("spark.parx") below yields the hash of this same name.
        m_Effects.AddSimpleEffect("spark_simpleadd", m_Spark, nullptr, nullptr, nullptr, nullptr, nullptr);
        m_Body             = new CPartDef("jet_body");
        m_Body->m_Lifespan = -1.0f; // lasts
        m_Effects.AddPartDef(m_Body);
        m_Def.Default();
        // Zero switches the chance test off instead of blocking emission.
        m_Def.CHANCE_TO_EMIT = 0.0f;
        m_Def.SetEmitName("spark.parx");
    }
    // Particles are removed while the pool and the definitions they use still exist, since members
    // are destroyed after this body.
    ~EmitterRig() { m_System.KillAll(); }

    // Registers the definition and spawns one emitter of it at time now.
    CEmit* Spawn(float updateRadius = 0.0f)
    {
        m_Def.m_NameHash = "jet";
        m_Effects.AddEmitDef(m_Def);
        CEffectItem item;
        item.m_pPartDef = m_Body;
        item.m_pEmitDef = m_Effects.FindEmitDef(CStringHash("jet"));
        CEffect effect;
        effect.m_NameHash    = "jet_fx";
        effect.UPDATE_RADIUS = updateRadius;
        effect.AddEffectItem(item);
        m_Effects.AddEffect(effect);
        matrix4 at;
        at.Identity();
        CParticle* p = m_Effects.FindEffect(CStringHash("jet_fx"))->Spawn(&m_System, -1.0f, 0, at, nullptr, 0, nullptr);
        // Null means that the spawn failed or produced a plain particle, so tests check it before
        // the cast pointer is used.
        return p && p->IsEmitter() ? static_cast<CEmit*>(p) : nullptr;
    }
    void Step(float dt)
    {
        m_Now += dt;
        m_System.SetTime(m_Now);
        m_System.Advance();
    }
    static std::vector<float> Births(const CEmit* e)
    {
        std::vector<float> times;
        // Removed children are missing from the result, which runs from oldest to newest.
        for (const CParticle* c = e->m_pFirstChild; c; c = c->m_pNextSibling)
            times.insert(times.begin(), c->m_SpawnTime); // newest first in the list
        return times;
    }

    CEffectSys       m_Effects;
    TestParticlePool m_Pool;
    CParticleSystem  m_System;
    CPartDef*        m_Spark = nullptr;
    CPartDef*        m_Body  = nullptr;
    CEmitDef         m_Def;
    float            m_Now = 0.0f;
};
