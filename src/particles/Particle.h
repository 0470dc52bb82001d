// A particle of the particle system, as link events see it: it can be
// killed, placed, pushed and bounced, knows its level, its placement and its
// root emitter's actor, and keeps the sounds loaded on it.
// Stand-in until the particle system proper fills it in: it holds what link events give it.
#pragma once

#include "base/x_math.h"
#include "base/x_types.h"

class CActor;
class CCollision;
class CLevel;
class CSoundInfo;
class CSounds;

// The particle collision being handled: the actor hit and the contact's
// normal, set only while a particle's collision cause is raised.
struct CParticleCollisionRecord
{
    CActor* m_pHitActor = nullptr;
    vector3 m_Normal{0.0f, 1.0f, 0.0f};
};

class CParticle
{
public:
    CParticle() { m_WorldMatrix.Identity(); }
    CParticle(const CParticle&)            = delete;
    CParticle& operator=(const CParticle&) = delete;
    virtual ~CParticle();
    // Ends the particle by its own rules.
    virtual void Kill() { m_Killed = true; }
    // The actor of the particle's root emitter, or null.
    virtual CActor* GetActorFromRoot() const { return m_pRootActor; }
    // Loads the sound onto the channel, making the particle's sound list
    // first; the sound's instance handle, or null.
    virtual unsigned int* LoadSound(const CSoundInfo& info, int index);
    // Puts the particle at a position and orientation, scaling it and its
    // velocity by the factor.
    virtual void Place(const vector3& position, const radian3& orientation, float scale);
    virtual void AddVelocity(const vector3& v) { m_Velocity += v; }
    // Whether a particle just spawned onto a collision surface lies outside
    // it and must go.
    // Stand-in until the particle code: keeps every particle.
    virtual bool ClipToCollisionSurface() { return false; }
    // Reflects the velocity along the contact normal scaled by normalFactor
    // and scales the rest by tangentFactor, once a step.
    virtual void BounceEvent(const CCollision* collision, float normalFactor, float tangentFactor);

    CLevel* Level() const { return m_pLevel; }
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

    vector3     m_Position{0.0f, 0.0f, 0.0f};
    vector3     m_Velocity{0.0f, 0.0f, 0.0f};
    vector3     m_PhysicalPosition{0.0f, 0.0f, 0.0f};
    radian3     m_Orientation{0.0f, 0.0f, 0.0f};
    vector3     m_Scale{1.0f, 1.0f, 1.0f};
    matrix4     m_WorldMatrix;
    u32         m_UserWord         = 0;
    u32         m_GameSpecificData = 0; // the spawn record's game data
    const void* m_TrackingId       = nullptr;
    CLevel*     m_pLevel           = nullptr;
    CActor*     m_pRootActor       = nullptr;
    CSounds*    m_pSounds          = nullptr; // null until a sound is loaded
    bool        m_Killed           = false;
    bool        m_Bounced          = false; // in this step

    // The collision being handled while a particle's collision cause runs.
    static const CParticleCollisionRecord* m_pCurrentCollision;
};
