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
    // The tracking id stored at the particle's root; may be null.
    const void* GetTrackingId() const { return m_TrackingId; }
    // The direction of travel, from the velocity; false when it has none.
    bool Direction(vector3& d) const
    {
        const float length = m_Velocity.Length();
        if (length <= 0.0f)
            return false;
        d = m_Velocity * (1.0f / length);
        return true;
    }

    vector3 m_Position{0.0f, 0.0f, 0.0f};
    vector3 m_Velocity{0.0f, 0.0f, 0.0f};
    const void* m_TrackingId = nullptr;
    CLevel* m_pLevel     = nullptr;
    CActor* m_pRootActor = nullptr;
    bool    m_Killed     = false;
};
