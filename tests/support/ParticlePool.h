// A pool the size of the game's, for particle systems under test that no
// game level binds to the game's pool. Declare it before the systems it
// serves: they leave it when they go.
#pragma once

#include "particles/ParticleSystem.h"
#include "particles/ParticleSystemMemory.h"

class TestParticlePool
{
public:
    TestParticlePool()
    {
        m_Pool.SetupDynamicAllocation(CParticleSystemMemory::GetMemoryBufferRequirement(0, 800, 0, 0), 1.0f);
    }
    void Bind(CParticleSystem* system)
    {
        if (system)
            system->SetMemoryBuffer(&m_Pool);
    }

    CParticleSystemMemory m_Pool;
};
