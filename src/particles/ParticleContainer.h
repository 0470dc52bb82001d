// A level's particles: its effect registry, its particle loader and its
// particle system, updated and drawn every frame. Everything is spawned by
// name: particle definitions and effects are loaded the first time a name is
// asked for. All containers share one render target and one swoosh manager.
#pragma once

#include "base/x_math.h"
#include "particles/ParticleRenderProxy.h"

class CEffect;
class CEffectSys;
class CLevel;
class CShimmerEffect;
class CSwooshManager;
class CSwooshSystem;
class CRenderSwooshTable;
class CRenderParticleTable;
class x_bitmap;
class CEmit;
class CLoadParticle;
class CParticle;
class CParticleSystem;
struct CSpawnParticleVars;

class CParticleContainer
{
public:
    explicit CParticleContainer(CLevel* level = nullptr);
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
    // The same spawn as by name with a placement, answering the first
    // particle made whether an emitter or a plain particle (a shot's pellet,
    // whose velocity the caller may still change); null when none was made.
    CParticle* SpawnFirstParticle(const char* name, const matrix4& placement, const CSpawnParticleVars* vars);
    // The registry, the loader and a count on the shared swoosh manager,
    // each made only when missing.
    void InitializeParticleSystem();
    // The loader and registry go and the swoosh manager count comes down.
    void DeinitializeParticleSystem();
    // Makes the particle and swoosh systems for the level's counts ("d_mp",
    // "d_ms"): -1 or below 10 gives 10. Any earlier systems and their
    // particles go.
    void EnableParticleSystem(int particles, int swooshes = -1);
    // The shimmer effect the first time there is a camera; null otherwise.
    // It draws the system's distortion particles through the render proxy
    // for that camera, and its target becomes the system's shimmer texture.
    CShimmerEffect* InitalizeShimmer();
    // The system advances to the container's clock (following emitters move
    // with their actors there) and the swooshes to its unscaled one.
    void Update(float dt);
    // Draws the swooshes (pass 1) and the system's live particles (camera to
    // world), leaving the game's and the engine's blend state as it was.
    void Render(const matrix4& cameraToWorld, int pass);
    // Deletes an emitter at its system's next walk.
    void Remove(CEmit* emit);
    // Every emitter and particle goes now; the definitions stay.
    void RemoveAll();

    CLevel*               m_pLevel               = nullptr;
    CSwooshSystem*        m_pSwooshSystem        = nullptr; // owned
    CRenderSwooshTable*   m_pSwooshTable         = nullptr; // owned, the swoosh system's batch
    CRenderParticleTable* m_pRenderParticleTable = nullptr; // owned, draws the mesh particles
    int                   m_Initialised          = 0;
    CParticleRenderProxy  m_RenderProxy;
    CEffectSys*           m_pEffectSys     = nullptr; // owned once initialised
    CLoadParticle*        m_pLoadParticle  = nullptr; // owned once initialised
    CShimmerEffect*       m_pShimmerEffect = nullptr; // the level's post-effect list owns it
    float                 m_CurrentTime    = 0.0f;    // the sum of its updates' times
    // Owned.
    CParticleSystem* m_pParticleSystem = nullptr; // made by EnableParticleSystem
    // The shimmer draws the level's own system's distortion particles.
    CParticleSystem* GetPostEffectParticleSystem() const { return m_pParticleSystem; }

    static x_bitmap*       m_pRenderTarget;
    static int             m_RenderTargetReferenceCount;
    static CSwooshManager* m_SwooshManager;
    static int             m_SwooshManagerReferenceCount;

private:
    // Whether this container holds a count on the swoosh manager.
    bool m_SwooshManagerCounted = false;
    // The first particle of the effect spawned last, emitter or not.
    CParticle* m_pFirstSpawned = nullptr;

    // Through the system: the first item's emitter, or null.
    CEmit* SpawnEffect(CParticleSystem* system, const CEffect& effect, const char* name, const matrix4& placement,
                       const CSpawnParticleVars* vars);
};
