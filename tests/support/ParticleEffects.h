// Registers a one-item effect of a fresh particle definition, both under the
// same name, so that a container spawns the name without loading a file.
#pragma once

#include "particles/EffectSys.h"
#include "particles/PartDef.h"

inline void RegisterParticleEffect(CEffectSys& effects, const char* name)
{
    CPartDef* def = new CPartDef(name);
    if (!effects.AddPartDef(def))
        delete def;
    effects.AddSimpleEffect(name, effects.FindPartDef(x_std::string(name)), nullptr, nullptr, nullptr, nullptr,
                            nullptr);
}
