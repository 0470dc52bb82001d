// A level's particles: its effect registry, its particle loader and the
// emitters spawned into it. Everything is spawned by name: particle
// definitions and effects are loaded the first time a name is asked for.
#pragma once

#include "base/x_math.h"

#include <vector>

class CEffect;
class CEffectSys;
class CEmit;
class CLoadParticle;
class CParticleSystem;
struct CSpawnParticleVars;

class CParticleContainer
{
public:
    CParticleContainer() {}
    virtual ~CParticleContainer();
    CParticleContainer(const CParticleContainer&)            = delete;
    CParticleContainer& operator=(const CParticleContainer&) = delete;

    // The named effect or particle definition (".parx") spawned at
    // placement, loaded first when it is new; null when it cannot be loaded
    // or spawns nothing. A following spawn is placed relative to the spawner
    // and joins the spawner's owned particles.
    virtual CEmit* SpawnParticle(const char* name, int, const matrix4& placement, const CSpawnParticleVars* vars);
    // The named definition at a point with default settings, for an owner
    // key (may be null).
    virtual CEmit* SpawnParticle(const void* key, const char* name, const vector3& point);
    // Following emitters move with their actors; killed ones go.
    void Update(float dt);
    // Deletes an emitter at once.
    void Remove(CEmit* emit);

    CEffectSys*         m_pEffectSys    = nullptr; // owned by the level
    CLoadParticle*      m_pLoadParticle = nullptr;
    std::vector<CEmit*> m_Emitters;
    float               m_CurrentTime = 0.0f; // the sum of its updates' times
    // Owned.
    // Stand-in until the particle code makes them: null.
    CParticleSystem* m_pParticleSystem           = nullptr;
    CParticleSystem* m_pPostEffectParticleSystem = nullptr;
    CParticleSystem* GetPostEffectParticleSystem() const { return m_pPostEffectParticleSystem; }

private:
    // Stand-in until the particle system spawns effects: one emitter stands for the whole effect.
    CEmit* SpawnEffect(const CEffect& effect, const char* name, const matrix4& placement,
                       const CSpawnParticleVars* vars);
};
