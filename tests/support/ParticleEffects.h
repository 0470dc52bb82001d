// Registers a one-item effect of a fresh particle definition, both under the
// same name, so that a container spawns the name without loading a file.
#pragma once

#include "particles/EffectSys.h"
#include "particles/PartDef.h"
#include "particles/ParticleContainer.h"
#include "support/ParticlePool.h"

inline void RegisterParticleEffect(CEffectSys& effects, const char* name)
{
    CPartDef* def = new CPartDef(name);
    if (!effects.AddPartDef(def))
        delete def;
    effects.AddSimpleEffect(name, effects.FindPartDef(x_std::string(name)), nullptr, nullptr, nullptr, nullptr,
                            nullptr);
}

// One pool the size of the game's for the whole run, which a container's
// system is bound to as a game level would bind it.
inline TestParticlePool& SharedTestParticlePool()
{
    static TestParticlePool pool;
    return pool;
}

inline void EnableTestParticleSystem(CParticleContainer& container, int particles = -1)
{
    container.EnableParticleSystem(particles);
    SharedTestParticlePool().Bind(container.m_pParticleSystem);
}
