// A spawned particle effect or emitter. It may follow an actor (placed by the
// actor's world matrix every update); it dies by its own rules after Kill, at once on Remove.
// Stand-in until the particle system draws: an emit draws nothing.
#pragma once

#include "actors/safe_ptr.h"
#include "base/x_math.h"
#include "base/x_types.h"
#include "data/text/StringHash.h"
#include "particles/Particle.h"

class CActor;
class CParticleContainer;
class CSwoosh;

class CEmit : public CParticle
{
public:
    enum : u32
    {
        FLAG_STAYS_DETACHED   = 0x400,
        FLAG_FOLLOWING        = 0x800,
        FLAG_STAYS_WHEN_FREED = 0x1000,
    };

    CEmit(CParticleContainer& container, const char* name, const matrix4& placement);
    virtual ~CEmit();
    CEmit(const CEmit&)            = delete;
    CEmit& operator=(const CEmit&) = delete;

    // Fades out by its own rules: gone at the container's next update.
    void Kill() override
    {
        CParticle::Kill();
        m_Dying = 1;
    }
    // Goes at once; a following emitter tells its actor.
    void         Remove();
    virtual void SetRenderDisabled(int disabled) { m_RenderDisabled = disabled; }

    // The actor it follows tells it the world matrix to follow.
    void Follow(const matrix4& actorToWorld);
    // Its trail, made when first asked for; it dies with the emitter.
    CSwoosh* Swoosh();

    safe_ptr<CActor>    m_Follow;
    u32                 m_Flags = 0;
    CStringHash         m_DefinitionName; // the particle definition's name
    CStringHash         m_EffectName;     // the effect it belongs to, 0 for none
    matrix4             m_Placement;      // relative to the followed actor, else world
    int                 m_RenderDisabled = 0;
    int                 m_Dying          = 0;
    CParticleContainer* m_pContainer;
    CSwoosh*            m_pSwoosh = nullptr;
};
