// A level's particles: its effect system, its particle loader and the
// emitters spawned into it.
#pragma once

#include "base/x_math.h"

#include <vector>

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

    // The named definition of the effect system spawned at placement, or
    // null when no definition has that name. A following spawn is placed
    // relative to the spawner and joins the spawner's owned particles.
    virtual CEmit* SpawnParticle(const char* name, int, const matrix4& placement, const CSpawnParticleVars* vars);
    // The named definition at a point with default settings, for an owner
    // key (may be null).
    virtual CEmit* SpawnParticle(const void* key, const char* name, const vector3& point);
    // Following emitters move with their actors; killed ones go.
    void Update(float dt);
    // Deletes an emitter at once.
    void Remove(CEmit* emit);

    CEffectSys*         m_pEffectSys    = nullptr;
    CLoadParticle*      m_pLoadParticle = nullptr;
    std::vector<CEmit*> m_Emitters;
    float               m_CurrentTime = 0.0f; // the sum of its updates' times
    // Owned.
    // Stand-in until the particle code makes them: null.
    CParticleSystem* m_pParticleSystem           = nullptr;
    CParticleSystem* m_pPostEffectParticleSystem = nullptr;
    CParticleSystem* GetPostEffectParticleSystem() const { return m_pPostEffectParticleSystem; }
};
