/*
 * Lets code outside the particle system load definitions by kind and read a particle's motion, by
 * passing each call on to the container's loader or to the particle's own fields.
 */
#include "data/ParticleServices.h"

#include "particles/LoadParticle.h"
#include "particles/Particle.h"
#include "particles/ParticleContainer.h"

namespace ParticleServices
{
bool CanLoad(const CParticleContainer* particles)
{
    return particles && particles->m_pLoadParticle && particles->m_pEffectSys;
}

bool LoadDefinition(CParticleContainer& particles, DefinitionKind kind, x_std::string& file, x_std::string& name)
{
    // Neither pointer is tested here, so the caller must have had true from CanLoad for this
    // container.
    CLoadParticle& loader = *particles.m_pLoadParticle;
    CEffectSys&    system = *particles.m_pEffectSys;
    switch (kind)
    {
    case PARTICLE_DEFINITION:
        return loader.LoadPartDef(system, file, name) != 0;
    case EMITTER_DEFINITION:
        return loader.LoadEmitDef(system, file, name) != 0;
    case EFFECT_DEFINITION:
        return loader.LoadEffect(system, file, name) != 0;
    }
    // Reached only by a value outside the three kinds, which counts as a failed load.
    return false;
}

bool LoadDefinition(CParticleContainer& particles, DefinitionKind kind, CTextFileParser& parser, x_std::string& name)
{
    // The same precondition holds as for loading from a file: loader and effect system must both
    // be set.
    CLoadParticle& loader = *particles.m_pLoadParticle;
    CEffectSys&    system = *particles.m_pEffectSys;
    switch (kind)
    {
    case PARTICLE_DEFINITION:
        return loader.LoadPartDef(system, parser, name) != 0;
    case EMITTER_DEFINITION:
        return loader.LoadEmitDef(system, parser, name) != 0;
    case EFFECT_DEFINITION:
        return loader.LoadEffect(system, parser, name) != 0;
    }
    return false;
}

// Needs only the loader to be set, not the effect system.
void SetCurrentTree(CParticleContainer& particles, CTreeFile* tree) { particles.m_pLoadParticle->m_pTreeFile = tree; }
void Motion(const CParticle& particle, vector3& position, vector3& velocity)
{
    position = particle.m_Position;
    velocity = particle.m_Velocity;
}
} // namespace ParticleServices
