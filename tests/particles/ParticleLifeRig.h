// A level whose actors collide, a particle system of that level bound to a
// test pool, definitions made in code with links that run test actions,
// and particles stepped by fixed steps of the system clock, the generator
// seeded.
#pragma once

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
#include "particles/SpawnParticle.h"
#include "support/ParticlePool.h"

#include <functional>
#include <gtest/gtest.h>

// A link event that runs a test action on the particle.
class ParticleActionEvent : public CLinkEvent
{
public:
    explicit ParticleActionEvent(std::function<void(CParticle&)> action) : m_Action(std::move(action)) {}
    void Apply(CParticle* particle) const override
    {
        if (particle)
            m_Action(*particle);
    }

private:
    std::function<void(CParticle&)> m_Action;
};

struct ParticleLifeRig
{
    ParticleLifeRig()
    {
        x_srand(4321);
        system.Initialize(&effects, nullptr, nullptr, nullptr, &world.level, 60.0f, 400);
        pool.Bind(&system);
        camera.Identity();
        camera.SetTranslation(vector3(0.0f, 0.0f, -1000.0f));
        system.SetCamera(camera);
    }
    ~ParticleLifeRig() { system.KillAll(); }

    // A fresh definition of the registry: lives for ever, no culling
    // distances, and none of the default switches that move or keep it.
    CPartDef& Def(const char* name)
    {
        CPartDef* def = new CPartDef(name);
        def->m_Flags &=
            ~u32(CPartDef::PDF_PHYSICS | CPartDef::PDF_ALWAYS_UPDATE | CPartDef::PDF_KILL_WAIT_FOR_CHILD |
                 CPartDef::PDF_ADD_PARENT_VEL | CPartDef::PDF_SCALE_CHANGES | CPartDef::PDF_DIE_WITH_PARENT);
        def->m_Lifespan = -1.0f;
        def->m_Speed    = 1.0f;
        effects.AddPartDef(def);
        return *def;
    }
    // A link on the cause that runs the action; a collision link marks the
    // definition as colliding.
    static void OnCause(CPartDef& def, short cause, std::function<void(CParticle&)> action)
    {
        CLink*      link = new CLink;
        CLinkCause* c    = CSimpleLinkCause::Make();
        c->m_CauseType   = cause;
        link->SetCause(c);
        link->m_Events.Add(new ParticleActionEvent(std::move(action)));
        def.m_pLinks->Add(link);
        if (cause == CAUSE_COLLISION)
            def.SetFlag(CPartDef::PDF_HAS_COLLISION_LINKS, true);
    }
    CParticle* Spawn(CPartDef& def, const matrix4* at = nullptr, CParticle* parent = nullptr)
    {
        CSpawnParticle r;
        r.Clear(system.m_Time);
        r.m_pPartDef       = &def;
        r.m_pSystem        = &system;
        r.m_pParent        = parent;
        r.m_AdvanceAtSpawn = 0;
        if (at)
        {
            r.m_HasMatrix = 1;
            r.m_Matrix    = *at;
        }
        CParticle* p = system.Spawn(r);
        if (p)
            GiveSpawnValues(*p, def);
        return p;
    }
    // What the spawn gives a particle from its definition, without random
    // spreads: local time scale, life, physics start values, mass, gravity,
    // size and the previous-matrix list.
    void GiveSpawnValues(CParticle& p, const CPartDef& def)
    {
        p.m_TimeScale = def.m_Speed;
        p.m_Life      = def.m_Lifespan < 0.0f ? 10000000.0f : def.m_Lifespan;
        if (def.Flag(CPartDef::PDF_PHYSICS))
        {
            p.m_LocalPosition  = vector3(0.0f, 0.0f, 0.0f);
            p.m_Rotation       = radian3(def.m_InitRotation.x, def.m_InitRotation.y, def.m_InitRotation.z);
            p.m_RotVelocity[0] = def.m_RotationalVel.x;
            p.m_RotVelocity[1] = def.m_RotationalVel.y;
            p.m_RotVelocityZ   = def.m_RotationalVel.z;
            p.m_Velocity       = def.m_Velocity;
            p.m_Acceleration   = def.m_Acceleration;
        }
        p.m_Mass      = def.m_Mass > 0.0f ? def.m_Mass : 0.0f;
        const float g = def.Flag(CPartDef::PDF_USE_LEVEL_GRAVITY) ? system.m_Gravity : -9.81f;
        p.m_Gravity   = g * def.m_GravityRatio * p.m_Mass;
        p.m_Scale     = def.m_TextureScale;
        p.m_PrevAge   = 0.0f;
        if (def.m_PosPrevCount > 0 && !p.m_pPrevPositions)
            p.m_pPrevPositions = new CParticlePrevList;
    }
    // The system's clock moves on by dt; the particle advances once.
    void Step(CParticle& p, float dt)
    {
        now += dt;
        system.SetTime(now);
        p.Advance();
    }
    static matrix4 At(const vector3& where)
    {
        matrix4 m;
        m.Identity();
        m.SetTranslation(where);
        return m;
    }

    PhysicsWorld     world;
    TestParticlePool pool;
    CEffectSys       effects;
    CParticleSystem  system;
    matrix4          camera;
    float            now = 0.0f;
};
