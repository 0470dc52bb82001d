#include "particles/ParticleSystemMemory.h"

int   CParticleSystemMemory::bUsingStaticBuffer = 0;
void* CParticleSystemMemory::sStaticBuffer      = nullptr;

namespace
{
// One 32-bit map word per 32 slots.
int MapBytes(int slots) { return 4 * ((slots + 31) / 32); }
} // namespace

int CParticleSystemMemory::GetMemoryBufferRequirement(int particles, int emitters, int lowerLarge, int lowerSmall)
{
    const int p = particles * 480 + emitters * 592;
    const int l = lowerLarge * 592 + lowerSmall * 208;
    return p + l + MapBytes(p / 480) + MapBytes(p / 592) + MapBytes(l / 592) + MapBytes(l / 208) + 8;
}

void CParticleSystemMemory::SetupDynamicAllocation(int size, float)
{
    m_DynamicAllocation = size >= 1;
    m_DynamicSize       = size >= 1 ? size : 0;
}

void CParticleSystemMemory::UseStaticBuffer(int use)
{
    bUsingStaticBuffer = use;
    if (!use)
        sStaticBuffer = nullptr;
}

// Stand-in until the particle memory pool: the buffer is recorded but no slots are laid out in it.
void CParticleSystemMemory::SetMemoryBuffer(void* buffer, int size, float fraction)
{
    m_pBuffer     = buffer;
    m_BufferSize  = size;
    m_Fraction    = fraction;
    sStaticBuffer = buffer;
}
