/*
 * Hands out slots for particles and emitters from one shared buffer. Each kind has a bitmap and
 * they grow towards each other, so a slot beyond the highest in use must be checked against the
 * other kind's end. A buffer has to be set first, by SetMemoryBuffer or by the first registration.
 * The allocating methods then find a free bit, mark it and turn it into an address, and the
 * deletes recover the slot number from the address. Addresses outside the slots are treated as
 * heap objects.
 */
#include "particles/ParticleSystemMemory.h"

#include "particles/Emit.h"
#include "particles/EmitSimple.h"
#include "particles/Particle.h"

#include <cstdint>
#include <cstring>
#include <new>

int   CParticleSystemMemory::bUsingStaticBuffer = 0;
void* CParticleSystemMemory::sStaticBuffer      = nullptr;

// Objects are built in place in fixed slots, so one larger than its slot would run over its
// neighbour. A particle in a borrowed emitter slot fits too, since 832 is more than 544.
static_assert(sizeof(CParticle) <= CParticleSystemMemory::PARTICLE_SLOT_SIZE, "a particle must fit its slot");
static_assert(sizeof(CEmitSimple::SimpleParticlePack) <= CParticleSystemMemory::PARTICLE_SLOT_SIZE,
              "a pack of simple particles must fit a particle slot");
static_assert(sizeof(CEmit) <= CParticleSystemMemory::EMITTER_SLOT_SIZE, "an emitter must fit its slot");
static_assert(sizeof(CEmitSimple) <= CParticleSystemMemory::EMITTER_SLOT_SIZE, "a simple emitter must fit its slot");

namespace
{
constexpr u32 kPoolGuard = 0x5EA1AB1Eu;
// Slot objects need this alignment here; slot sizes are multiples of it.
constexpr uintptr_t kSlotAlign = 16;
static_assert(CParticleSystemMemory::PARTICLE_SLOT_SIZE % kSlotAlign == 0 &&
              CParticleSystemMemory::EMITTER_SLOT_SIZE % kSlotAlign == 0);

// The size of the static buffer, so that a pool never lays out more than it holds.
int s_StaticBufferSize = 0;

// One bit per slot that would fit if the whole region held slots of that size, in whole words.
int MapBitsFor(long bytes, int slotSize) { return bytes > 0 ? int((bytes / slotSize + 31) / 32 * 32) : 0; }
int MapBytes(int slots) { return 4 * ((slots + 31) / 32); }

unsigned char* AlignUp(unsigned char* p)
{
    return p + ((kSlotAlign - reinterpret_cast<uintptr_t>(p) % kSlotAlign) % kSlotAlign);
}
unsigned char* AlignDown(unsigned char* p) { return p - reinterpret_cast<uintptr_t>(p) % kSlotAlign; }

// Gives null on failure instead of throwing, which RegisterParticleSystem relies on to undo the
// registration.
void* AllocatePoolBuffer(int size) { return ::operator new(size_t(size), std::align_val_t(kSlotAlign), std::nothrow); }
void  FreePoolBuffer(void* buffer) { ::operator delete(buffer, std::align_val_t(kSlotAlign), std::nothrow); }
} // namespace

CParticleSystemMemory::CParticleSystemMemory() { SetOverwriteProtectionValues(); }

int CParticleSystemMemory::GetMemoryBufferRequirement(int particles, int emitters, int lowerLarge, int lowerSmall)
{
    // Each map is sized as if its kind filled the region, since the boundary moves. For 100
    // particles, 20 emitters and no lower slots p is 71040, which could hold 130 particles or 85
    // emitters, so the maps take 20 and 12 bytes; with the 8 guard bytes the result is 71080.
    const int p = particles * PARTICLE_SLOT_SIZE + emitters * EMITTER_SLOT_SIZE;
    const int l = lowerLarge * EMITTER_SLOT_SIZE + lowerSmall * LOWER_SMALL_SIZE;
    return p + l + MapBytes(p / PARTICLE_SLOT_SIZE) + MapBytes(p / EMITTER_SLOT_SIZE) +
           MapBytes(l / EMITTER_SLOT_SIZE) + MapBytes(l / LOWER_SMALL_SIZE) + 8;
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
    {
        sStaticBuffer      = nullptr;
        s_StaticBufferSize = 0;
    }
}

// Starts the pool afresh on this buffer. Objects still in the old slots are forgotten, not
// destroyed, and the old buffer is not freed, so call it while none are alive.
void CParticleSystemMemory::SetMemoryBuffer(void* buffer, int size, float fraction)
{
    m_pBuffer          = static_cast<unsigned char*>(buffer);
    m_BufferSize       = size;
    sStaticBuffer      = buffer;
    s_StaticBufferSize = size;
    m_ParticleCount = m_EmitterCount = m_SimpleEmitterCount = 0;
    m_ParticleSlotsMayBeFree = m_EmitterSlotsMayBeFree = 1;
    // The maps are word arrays: a buffer too small or not word-aligned holds no slots.
    if (!buffer || size < 8 || reinterpret_cast<uintptr_t>(buffer) % 4 != 0)
    {
        m_pParticleBase = m_pEmitterTop = m_pLowerBegin = m_pLowerEnd = nullptr;
        for (CParticleSystemMemoryMap* map : {&m_ParticleMap, &m_EmitterMap, &m_LowerLargeMap, &m_LowerSmallMap})
            map->SetMemoryMap(nullptr, 0);
        SetOverwriteProtectionValues();
        return;
    }
    const int usable = size - 8;
    int       split  = (int)(fraction * (float)usable);
    split            = (split + 3) & ~3;
    if (split > usable)
        split = usable & ~3;
    if (split < 0)
        split = 0;

    // From the bottom: guard word, large-slot map, lower space, small-slot map. The upper region
    // follows as particle map, shared slots, emitter map, then the second guard word.
    unsigned char* lower    = m_pBuffer + 4;
    unsigned char* lowerEnd = lower + (usable - split);
    int            bits     = MapBitsFor(lowerEnd - lower, EMITTER_SLOT_SIZE);
    m_LowerLargeMap.SetMemoryMap(reinterpret_cast<u32*>(lower), bits);
    lower += bits / 8;
    bits = MapBitsFor(lowerEnd - lower, LOWER_SMALL_SIZE);
    lowerEnd -= bits / 8;
    m_LowerSmallMap.SetMemoryMap(reinterpret_cast<u32*>(lowerEnd), bits);
    m_pLowerBegin = lower;
    m_pLowerEnd   = lowerEnd;

    unsigned char* upper    = m_pBuffer + 4 + (usable - split);
    unsigned char* upperEnd = upper + split;
    // The count ignores the bytes the maps take and is rounded up to 32, so a map can have more
    // bits than there are slots. A free bit alone does not prove room; the searches compare the
    // two ends as well.
    bits                    = MapBitsFor(upperEnd - upper, PARTICLE_SLOT_SIZE);
    m_ParticleMap.SetMemoryMap(reinterpret_cast<u32*>(upper), bits);
    unsigned char* base = upper + bits / 8;
    bits                = MapBitsFor(upperEnd - base, EMITTER_SLOT_SIZE);
    unsigned char* top  = upperEnd - bits / 8;
    m_EmitterMap.SetMemoryMap(reinterpret_cast<u32*>(top), bits);
    // Inward to the objects' alignment; the game's buffer needs no rounding.
    m_pParticleBase = AlignUp(base);
    m_pEmitterTop   = AlignDown(top);
    if (m_pEmitterTop < m_pParticleBase)
        m_pEmitterTop = m_pParticleBase;
    SetOverwriteProtectionValues();
}

void CParticleSystemMemory::SetOverwriteProtectionValues()
{
    m_GuardFront = m_GuardBack = kPoolGuard;
    if (m_pBuffer && m_BufferSize >= 8)
    {
        std::memcpy(m_pBuffer, &kPoolGuard, 4);
        std::memcpy(m_pBuffer + m_BufferSize - 4, &kPoolGuard, 4);
    }
}

void* CParticleSystemMemory::ClearBuffer()
{
    // The caller takes the buffer over and the last unregistration no longer frees it. New objects
    // are refused from here on, but the slot bounds and maps stay, so a later delete still marks
    // its slot: the memory must outlive the pool's objects.
    void* buffer = m_pBuffer;
    m_pBuffer    = nullptr;
    return buffer;
}

bool CParticleSystemMemory::IsRegistered(const void* system) const
{
    for (int i = 0; i < m_SystemCount; ++i)
        if (m_Systems[i] == system)
            return true;
    return false;
}

int CParticleSystemMemory::RegisterParticleSystem(const void* system)
{
    // Becomes true just when this call adds the first system. Registering the same one again
    // succeeds and changes nothing, as a new layout would wipe the maps under live objects.
    bool only = false;
    if (!IsRegistered(system))
    {
        if (m_SystemCount >= MAX_SYSTEMS)
            return 0;
        m_Systems[m_SystemCount++] = system;
        only                       = m_SystemCount == 1;
    }
    if (only && m_DynamicAllocation)
    {
        const int size   = (m_DynamicSize + 3) & ~3;
        void*     buffer = nullptr;
        if (bUsingStaticBuffer && sStaticBuffer && s_StaticBufferSize >= size)
            buffer = sStaticBuffer;
        else
            buffer = AllocatePoolBuffer(size);
        if (!buffer)
        {
            // Undone so that the next attempt counts as the first again and retries the
            // allocation.
            m_Systems[--m_SystemCount] = nullptr;
            return 0;
        }
        SetMemoryBuffer(buffer, size, 1.0f);
    }
    return 1;
}

void CParticleSystemMemory::UnregisterParticleSystem(const void* system)
{
    for (int i = 0; i < m_SystemCount; ++i)
    {
        if (m_Systems[i] != system)
            continue;
        for (int j = i + 1; j < m_SystemCount; ++j)
            m_Systems[j - 1] = m_Systems[j];
        m_Systems[--m_SystemCount] = nullptr;
        // The last system to leave frees the buffer unless static use keeps it for the next one. A
        // buffer that did not come from AllocatePoolBuffer has to be taken back with ClearBuffer
        // before this.
        if (m_SystemCount == 0 && !bUsingStaticBuffer && m_pBuffer)
        {
            // A freed buffer is no longer there to reuse.
            if (sStaticBuffer == m_pBuffer)
            {
                sStaticBuffer      = nullptr;
                s_StaticBufferSize = 0;
            }
            FreePoolBuffer(m_pBuffer);
            m_pBuffer       = nullptr;
            // The maps lie inside the freed buffer, so they are emptied together with the bounds;
            // searches then find nothing and OwnsAddress answers false.
            m_pParticleBase = m_pEmitterTop = m_pLowerBegin = m_pLowerEnd = nullptr;
            for (CParticleSystemMemoryMap* map : {&m_ParticleMap, &m_EmitterMap, &m_LowerLargeMap, &m_LowerSmallMap})
                map->SetMemoryMap(nullptr, 0);
        }
        return;
    }
}

long CParticleSystemMemory::ParticleEndOffset() const
{
    return long(PARTICLE_SLOT_SIZE) * (m_ParticleMap.m_HighestBitUsed + 1);
}

long CParticleSystemMemory::EmitterLowOffset() const
{
    return long(m_pEmitterTop - m_pParticleBase) - long(EMITTER_SLOT_SIZE) * (m_EmitterMap.m_HighestBitUsed + 1);
}

// Gives -1 when the map has no free bit and -2 when the free slot would run into the emitters;
// NewParticle treats the two differently.
int CParticleSystemMemory::FindParticleSlot()
{
    const int i = m_ParticleMap.FindBuffer(1);
    if (i < 0 || i <= m_ParticleMap.m_HighestBitUsed)
        return i;
    // A new highest slot may run into the emitters: believe a collision only
    // after recomputing where they end.
    const long end = long(PARTICLE_SLOT_SIZE) * (i + 1);
    if (end <= EmitterLowOffset())
        return i;
    // Take 9984 bytes between the ends and a highest emitter slot of 1: the low end is 9984 - 2 *
    // 832 = 8320, and particle slot 15, ending at 8704, collides. If emitter slot 1 has since been
    // freed, the recomputed low end is 9152 and the slot fits.
    m_EmitterMap.UpdateHighestBitUsed(1);
    return end <= EmitterLowOffset() ? i : -2;
}

CParticle* CParticleSystemMemory::NewParticle(int topPriority)
{
    if (!m_pBuffer || !m_ParticleSlotsMayBeFree)
        return nullptr;
    const int i = FindParticleSlot();
    if (i == -1)
    {
        if (m_HeapFallback)
            return new CParticle;
        // No bit is free, so further searches are pointless until a delete sets the flag again.
        // The collision case below leaves the flag alone, because a freed emitter may make room.
        m_ParticleSlotsMayBeFree = 0;
        return nullptr;
    }
    if (i == -2)
    {
        if (topPriority)
        {
            void* slot = GetNewEmitterAddress();
            if (!slot)
                return nullptr;
            // Counted as an emitter; FreeParticleOrBorrowed takes it off the same count.
            ++m_EmitterCount;
            return new (slot) CParticle;
        }
        return m_HeapFallback ? new CParticle : nullptr;
    }
    m_ParticleMap.GrabBuffer(i, 1);
    ++m_ParticleCount;
    return new (m_pParticleBase + size_t(PARTICLE_SLOT_SIZE) * size_t(i)) CParticle;
}

void* CParticleSystemMemory::NewParticleSlot()
{
    // Both kinds of failure give null here, with no heap fallback. The caller constructs in the
    // slot and ends that object itself before DeleteParticleSlot.
    if (!m_pBuffer || !m_ParticleSlotsMayBeFree)
        return nullptr;
    const int i = FindParticleSlot();
    if (i < 0)
        return nullptr;
    m_ParticleMap.GrabBuffer(i, 1);
    ++m_ParticleCount;
    return m_pParticleBase + size_t(PARTICLE_SLOT_SIZE) * size_t(i);
}

void* CParticleSystemMemory::GetNewEmitterAddress()
{
    if (!m_pBuffer)
        return nullptr;
    const int j = m_EmitterMap.FindBuffer(1);
    if (j < 0)
        return nullptr;
    // Offset of the candidate slot above the particles' base.
    const long address = long(m_pEmitterTop - m_pParticleBase) - long(EMITTER_SLOT_SIZE) * (j + 1);
    // Slot j starts (j + 1) * 832 bytes below the top. In a space of 9984 bytes slot 12 would
    // start at -832, below even an empty particle side's end of 0, so surplus map bits are refused
    // here.
    if (j > m_EmitterMap.m_HighestBitUsed && address < ParticleEndOffset())
    {
        // Believe the particles' end only after recomputing it.
        m_ParticleMap.UpdateHighestBitUsed(1);
        if (address < ParticleEndOffset())
            return nullptr;
    }
    if (address < 0)
        return nullptr;
    m_EmitterMap.GrabBuffer(j, 1);
    return m_pParticleBase + address;
}

CEmit* CParticleSystemMemory::NewEmitter()
{
    if (!m_pBuffer || !m_EmitterSlotsMayBeFree)
        return nullptr;
    if (void* slot = GetNewEmitterAddress())
    {
        ++m_EmitterCount;
        return new (slot) CEmit;
    }
    if (m_HeapFallback)
        return new CEmit;
    m_EmitterSlotsMayBeFree = 0;
    return nullptr;
}

CEmitSimple* CParticleSystemMemory::NewEmitterSimple()
{
    if (!m_pBuffer || !m_EmitterSlotsMayBeFree)
        return nullptr;
    if (void* slot = GetNewEmitterAddress())
    {
        // Takes the same slots as a full emitter but has a count of its own, so the object has to
        // be deleted through the overload for its type.
        ++m_SimpleEmitterCount;
        return new (slot) CEmitSimple;
    }
    if (m_HeapFallback)
        return new CEmitSimple;
    m_EmitterSlotsMayBeFree = 0;
    return nullptr;
}

bool CParticleSystemMemory::OwnsAddress(const void* p) const
{
    const auto* b = static_cast<const unsigned char*>(p);
    return m_pParticleBase && b >= m_pParticleBase && b <= m_pEmitterTop;
}

void CParticleSystemMemory::FreeParticleOrBorrowed(const void* p)
{
    const long offset = long(static_cast<const unsigned char*>(p) - m_pParticleBase);
    const int  slot   = int(offset / PARTICLE_SLOT_SIZE);
    // Borrowed slots start at or above the particles' end, so the slot number tells them apart:
    // with highest slot 14, an address at offset 8320 gives 15 and is a borrowed one.
    if (slot <= m_ParticleMap.m_HighestBitUsed)
    {
        m_ParticleMap.FreeBuffer(slot, 1);
        --m_ParticleCount;
        return;
    }
    // Past the particles: a top-priority particle in a borrowed emitter slot.
    FreeEmitterSlot(p);
    --m_EmitterCount;
}

void CParticleSystemMemory::FreeEmitterSlot(const void* p)
{
    const long offset = long(m_pEmitterTop - static_cast<const unsigned char*>(p));
    // The distance from the top counts from 1: 1664 bytes is 2 slots, hence slot 1.
    m_EmitterMap.FreeBuffer(int(offset / EMITTER_SLOT_SIZE) - 1, 1);
}

void CParticleSystemMemory::Delete(CParticle* particle)
{
    if (!particle)
        return;
    m_ParticleSlotsMayBeFree = m_EmitterSlotsMayBeFree = 1;
    if (!OwnsAddress(particle))
    {
        delete particle;
        return;
    }
    // Built by placement new, so the destructor is called by hand, and the slot is released
    // afterwards.
    particle->~CParticle();
    FreeParticleOrBorrowed(particle);
}

// Runs no destructor. Memory outside the pool goes to the plain operator delete, so it must have
// come from operator new.
void CParticleSystemMemory::DeleteParticleSlot(void* slot)
{
    if (!slot)
        return;
    m_ParticleSlotsMayBeFree = m_EmitterSlotsMayBeFree = 1;
    if (!OwnsAddress(slot))
    {
        ::operator delete(slot);
        return;
    }
    FreeParticleOrBorrowed(slot);
}

void CParticleSystemMemory::Delete(CEmit* emitter)
{
    if (!emitter)
        return;
    m_ParticleSlotsMayBeFree = m_EmitterSlotsMayBeFree = 1;
    if (!OwnsAddress(emitter))
    {
        delete emitter;
        return;
    }
    emitter->~CEmit();
    FreeEmitterSlot(emitter);
    --m_EmitterCount;
}

void CParticleSystemMemory::Delete(CEmitSimple* emitter)
{
    if (!emitter)
        return;
    // The particle flag is left alone: it is cleared when the particle map has no free bit, and
    // freeing an emitter does not change that.
    m_EmitterSlotsMayBeFree = 1;
    if (!OwnsAddress(emitter))
    {
        delete emitter;
        return;
    }
    emitter->~CEmitSimple();
    FreeEmitterSlot(emitter);
    --m_SimpleEmitterCount;
}

int CParticleSystemMemory::GetMaxParticles() const
{
    return m_pParticleBase ? int((m_pEmitterTop - m_pParticleBase) / PARTICLE_SLOT_SIZE) : 0;
}

int CParticleSystemMemory::GetMaxEmitters() const
{
    return m_pParticleBase ? int((m_pEmitterTop - m_pParticleBase) / EMITTER_SLOT_SIZE) : 0;
}

const char* CParticleSystemMemory::GetParticleBufferStatusString()
{
    // The text is shared with the maps' allocation picture, so the next call of either overwrites
    // it.
    char* text = CParticleSystemMemoryMap::sText;
    text[0]    = '|';
    std::memset(text + 1, '.', 57);
    text[58] = '|';
    text[59] = '\0';
    if (!m_pParticleBase || m_BufferSize <= 0)
        return text;
    // Scaled by the whole buffer, maps and guards included: 65 particles end at 35360, which in
    // 71080 bytes is column 28.
    const int p   = int(58.0f * float(ParticleEndOffset()) / float(m_BufferSize));
    const int e   = int(58.0f * float(EmitterLowOffset()) / float(m_BufferSize));
    auto      put = [&](int at, char c)
    {
        if (at >= 0 && at <= 58)
            text[at] = c;
    };
    if (p == e)
        put(p, 'B');
    else
    {
        put(p, 'P');
        put(e, 'E');
    }
    return text;
}
