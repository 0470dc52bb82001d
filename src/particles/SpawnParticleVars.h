// What a spawning actor hands the particle container with a spawn.
#pragma once

#include "base/safe_ptr.h"
#include "base/x_types.h"

class CActor;

struct CSpawnParticleVars
{
    CSpawnParticleVars() = default;
    // Out of line: copying the spawner links it into the actor's ring.
    CSpawnParticleVars(const CSpawnParticleVars& other);
    CSpawnParticleVars& operator=(const CSpawnParticleVars& other);

    int              m_IgnoreActorRotation = 0; // following takes the position only
    int              m_Follow              = 0;
    safe_ptr<CActor> m_Spawner;         // the actor it belongs to or follows
    s8               m_HotPoint   = -1; // -1: the actor itself
    const void*      m_TrackingId = nullptr;
    u32              m_Flags      = 0; // the user word, passed through
};
