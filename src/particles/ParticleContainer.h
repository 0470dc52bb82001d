// A level's particles: its effect registry, its particle loader and its
// particle system, updated and drawn every frame. Everything is spawned by
// name: particle definitions and effects are loaded the first time a name is
// asked for. Before the system is enabled, spawns make stand-in emitters the
// container keeps itself.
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
    // Makes the particle system for the level's particle count ("d_mp"):
    // -1 or below 10 gives 10. Any earlier system and its particles go.
    void EnableParticleSystem(int particles);
    // Following emitters move with their actors; killed ones go; the system
    // advances to the container's clock.
    void Update(float dt);
    // Draws the system's live particles (camera to world).
    void Render(const matrix4& cameraToWorld, int pass);
    // Deletes an emitter at once (a system's emitter at its next walk).
    void Remove(CEmit* emit);
    // Every emitter and particle goes now; the definitions stay.
    void RemoveAll();

    CEffectSys*         m_pEffectSys    = nullptr; // owned by the level
    CLoadParticle*      m_pLoadParticle = nullptr;
    std::vector<CEmit*> m_Emitters;
    float               m_CurrentTime = 0.0f; // the sum of its updates' times
    // Owned.
    CParticleSystem* m_pParticleSystem = nullptr; // made by EnableParticleSystem
    // Stand-in until the post-effect particles: null.
    CParticleSystem* m_pPostEffectParticleSystem = nullptr;
    CParticleSystem* GetPostEffectParticleSystem() const { return m_pPostEffectParticleSystem; }

private:
    // Through the system when there is one.
    // Stand-in until every container has its system: before it, one emitter stands for the whole effect.
    CEmit* SpawnEffect(const CEffect& effect, const char* name, const matrix4& placement,
                       const CSpawnParticleVars* vars);
};
