// The particle system's memory: one buffer of slots shared by the levels'
// particle systems, sized by the counts it must hold; the game keeps a static
// buffer across levels and lets it go at shut-down.
#pragma once

#include "base/x_types.h"

#include <vector>

class CParticleSystemMemory
{
public:
    CParticleSystemMemory() {}
    ~CParticleSystemMemory() { ReleaseSlots(); }
    CParticleSystemMemory(const CParticleSystemMemory&)            = delete;
    CParticleSystemMemory& operator=(const CParticleSystemMemory&) = delete;

    // A particle system's own slots: count slots of the size (rounded up to
    // 16 bytes), 64-byte aligned; any earlier slots go.
    void LayOutSlots(int slotSize, int count);
    void ReleaseSlots();
    // A free slot, or null when all are in use.
    unsigned char* NewParticleSlot();
    void           DeleteParticleSlot(unsigned char* slot);
    int            FreeSlotCount() const { return (int)m_FreeSlots.size(); }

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

    unsigned char*              m_pSlots    = nullptr;
    int                         m_SlotSize  = 0;
    int                         m_SlotCount = 0;
    std::vector<unsigned char*> m_FreeSlots;

    static int   bUsingStaticBuffer;
    static void* sStaticBuffer;
};
