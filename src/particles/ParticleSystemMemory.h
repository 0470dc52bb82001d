// The particle system's memory: one buffer of slots shared by the levels'
// particle systems, sized by the counts it must hold; the game keeps a static
// buffer across levels and lets it go at shut-down.
#pragma once

#include "base/x_types.h"

class CParticleSystemMemory
{
public:
    // The bytes a buffer needs for these counts, slot maps and guard words
    // included.
    static int GetMemoryBufferRequirement(int particles, int emitters, int lowerLarge, int lowerSmall);
    // A size of 1 or more turns dynamic allocation on with that size; a
    // smaller one turns it off. The fraction is not used.
    void SetupDynamicAllocation(int size, float fraction);
    // Zero also forgets the static buffer (without freeing it).
    static void UseStaticBuffer(int use);
    // Records the buffer, its size and the static buffer.
    void SetMemoryBuffer(void* buffer, int size, float fraction);

    bool  m_DynamicAllocation = false;
    int   m_DynamicSize       = 0;
    void* m_pBuffer           = nullptr;
    int   m_BufferSize        = 0;
    float m_Fraction          = 1.0f;

    static int   bUsingStaticBuffer;
    static void* sStaticBuffer;
};
