// A particle placed by hand for the link and rule tests: its level comes
// through a system of its own, and a root emitter answers its tracking id;
// the root actor is whatever the test names.
#pragma once

#include "particles/Emit.h"
#include "particles/ParticleSystem.h"

class PlacedParticle : public CParticle
{
public:
    explicit PlacedParticle(CLevel* level = nullptr)
    {
        m_System.m_pLevel = level;
        m_pSystem         = &m_System;
        m_pParent         = &m_Root;
        m_Flags |= PF_ALIVE;
    }
    CActor* GetActorFromRoot() const override { return m_pRootActor; }
    void    SetLevel(CLevel* level) { m_System.m_pLevel = level; }
    void    SetTrackingId(const void* id) { m_Root.m_SpawnVars.m_TrackingId = id; }

    CActor* m_pRootActor = nullptr;

private:
    CParticleSystem m_System;
    CEmit           m_Root;
};
