// Draws the mesh particles of a system's inline 3D list.
#pragma once

class CParticleSystem;

class CRenderParticleTable
{
public:
    CRenderParticleTable()                                       = default;
    CRenderParticleTable(const CRenderParticleTable&)            = delete;
    CRenderParticleTable& operator=(const CRenderParticleTable&) = delete;

    // Sized for the level's mesh particles and bound to its system.
    void Initialise(CParticleSystem* system, int capacity)
    {
        m_Capacity = capacity;
        m_pSystem  = system;
    }

    int              m_Capacity = 0;
    CParticleSystem* m_pSystem  = nullptr;
};
