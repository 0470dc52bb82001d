// A level's effect system: the registry of the definitions loaded into it.
// Stand-in until the particle code: only the registry exists.
#pragma once

#include "base/x_string.h"

#include <vector>

class CEffectSys
{
public:
    enum Kind
    {
        PARTICLE,
        EMITTER,
        EFFECT,
    };
    struct Definition
    {
        Kind          kind;
        x_std::string name;
    };

    void Register(Kind kind, const x_std::string& name) { m_Definitions.push_back(Definition{kind, name}); }
    const std::vector<Definition>& Definitions() const { return m_Definitions; }

private:
    std::vector<Definition> m_Definitions;
};
