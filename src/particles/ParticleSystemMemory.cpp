#include "particles/ParticleSystemMemory.h"

#include <new>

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

void CParticleSystemMemory::LayOutSlots(int slotSize, int count)
{
    ReleaseSlots();
    if (slotSize < 1 || count < 1)
        return;
    m_SlotSize  = (slotSize + 15) & ~15;
    m_SlotCount = count;
    m_pSlots    = static_cast<unsigned char*>(::operator new(size_t(m_SlotSize) * size_t(count), std::align_val_t(64)));
    m_FreeSlots.reserve(size_t(count));
    // Handed out from the start of the buffer.
    for (int i = count - 1; i >= 0; --i)
        m_FreeSlots.push_back(m_pSlots + size_t(i) * size_t(m_SlotSize));
}

void CParticleSystemMemory::ReleaseSlots()
{
    if (m_pSlots)
        ::operator delete(m_pSlots, std::align_val_t(64));
    m_pSlots    = nullptr;
    m_SlotSize  = 0;
    m_SlotCount = 0;
    m_FreeSlots.clear();
}

unsigned char* CParticleSystemMemory::NewParticleSlot()
{
    if (m_FreeSlots.empty())
        return nullptr;
    unsigned char* slot = m_FreeSlots.back();
    m_FreeSlots.pop_back();
    return slot;
}

void CParticleSystemMemory::DeleteParticleSlot(unsigned char* slot)
{
    if (slot)
        m_FreeSlots.push_back(slot);
}
