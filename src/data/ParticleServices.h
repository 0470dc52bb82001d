// The particle system's services that the sound sets (audio) and the
// precache lists (game/) call, through this header only, never the particle
// loader's or the container's.
#pragma once

#include "base/x_math.h"
#include "base/x_string.h"

class CParticle;
class CParticleContainer;
class CTextFileParser;
class CTreeFile;

namespace ParticleServices
{
enum DefinitionKind
{
    PARTICLE_DEFINITION,
    EMITTER_DEFINITION,
    EFFECT_DEFINITION,
};

// Whether a container can take definitions (it has a loader and an effect
// system); false for null.
bool CanLoad(const CParticleContainer* particles);
// One definition into the container's effect system, from its own file or
// from a parser open on it; true on success. The container must be able to
// load.
bool LoadDefinition(CParticleContainer& particles, DefinitionKind kind, x_std::string& file, x_std::string& name);
bool LoadDefinition(CParticleContainer& particles, DefinitionKind kind, CTextFileParser& parser, x_std::string& name);
// The particle PAK that the loader reads from; null when none is.
void SetCurrentTree(CParticleContainer& particles, CTreeFile* tree);
// A live particle's position and velocity, for the sounds it carries.
void Motion(const CParticle& particle, vector3& position, vector3& velocity);
} // namespace ParticleServices
