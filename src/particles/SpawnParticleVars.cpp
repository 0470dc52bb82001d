/*
 * Copies the plain members directly but passes the spawner to ParticleActorServices::Follow; the
 * copy constructor goes through the assignment, so both take that path.
 */
#include "particles/SpawnParticleVars.h"

#include "particles/ParticleActorServices.h"

CSpawnParticleVars::CSpawnParticleVars(const CSpawnParticleVars& other) { *this = other; }

CSpawnParticleVars& CSpawnParticleVars::operator=(const CSpawnParticleVars& other)
{
    m_IgnoreActorRotation = other.m_IgnoreActorRotation;
    m_Follow              = other.m_Follow;
    ParticleActorServices::Follow(m_Spawner, other.m_Spawner);
    m_HotPoint   = other.m_HotPoint;
    m_TrackingId = other.m_TrackingId;
    m_Flags      = other.m_Flags;
    return *this;
}
