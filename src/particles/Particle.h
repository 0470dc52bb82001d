// A particle of the particle system, as link events see it: it can be
// killed, knows its level, position and root emitter's actor. The particle
// system proper fills it in.
#pragma once

#include "base/x_math.h"

class CActor;
class CLevel;

class CParticle
{
public:
    virtual ~CParticle() {}
    // Ends the particle by its own rules.
    virtual void Kill() { m_Killed = true; }
    // The actor of the particle's root emitter, or null.
    virtual CActor* GetActorFromRoot() const { return m_pRootActor; }
    CLevel*         Level() const { return m_pLevel; }

    vector3 m_Position{0.0f, 0.0f, 0.0f};
    CLevel* m_pLevel     = nullptr;
    CActor* m_pRootActor = nullptr;
    bool    m_Killed     = false;
};
