// The particle memory pool: one buffer of fixed slots that the levels'
// particle systems share. Plain particles take 480-byte slots growing up from
// the bottom, emitters and simple emitters 592-byte slots growing down from
// the top, and the ends meet wherever the mix puts them. The game owns one
// pool; each system also owns a private one without a buffer.
#pragma once

#include "base/x_types.h"
#include "particles/ParticleSystemMemoryMap.h"

class CEmit;
class CEmitSimple;
class CParticle;

class CParticleSystemMemory
{
public:
    enum
    {
        // The console's 480 and 592 bytes, widened for the host's 64-bit
        // pointers and virtual-table pointer.
        PARTICLE_SLOT_SIZE = 544,
        EMITTER_SLOT_SIZE  = 832,
        LOWER_SMALL_SIZE   = 208,
        MAX_SYSTEMS        = 40,
    };

    CParticleSystemMemory();
    // The owner frees the buffer.
    ~CParticleSystemMemory()                                       = default;
    CParticleSystemMemory(const CParticleSystemMemory&)            = delete;
    CParticleSystemMemory& operator=(const CParticleSystemMemory&) = delete;

    // The bytes a buffer needs for these counts, bitmaps and guard words included.
    static int GetMemoryBufferRequirement(int particles, int emitters, int lowerLarge, int lowerSmall);
    // A size of 1 or more allocates a buffer of that size when the first
    // system registers; a smaller one turns that off. The fraction is not used.
    void SetupDynamicAllocation(int size, float fraction);
    // Zero also forgets the static buffer (without freeing it).
    static void UseStaticBuffer(int use);
    // Lays the buffer out: a lower region of size - 8 - split bytes and the
    // upper region of split = fraction of the rest, every slot free.
    void  SetMemoryBuffer(void* buffer, int size, float fraction);
    void* GetBuffer() const { return m_pBuffer; }
    void* ClearBuffer();

    // 0 when 40 are registered or the buffer cannot be allocated.
    int  RegisterParticleSystem(const void* system);
    void UnregisterParticleSystem(const void* system);
    bool IsRegistered(const void* system) const;

    // Constructed objects, or null. A top-priority particle that finds no
    // particle slot may borrow an emitter slot.
    CParticle*   NewParticle(int topPriority);
    CEmit*       NewEmitter();
    CEmitSimple* NewEmitterSimple();
    // Raw, unconstructed slots.
    void* NewParticleSlot();
    void* GetNewEmitterAddress();

    void Delete(CParticle* particle);
    void Delete(CEmit* emitter);
    void Delete(CEmitSimple* emitter);
    void DeleteParticleSlot(void* slot);

    // The capacity if only one kind were in use.
    int GetMaxParticles() const;
    int GetMaxEmitters() const;
    // The highest slots used so far, plus one.
    int GetMaxParticlesCurrent() const { return m_ParticleMap.m_HighestBitUsed + 1; }
    int GetMaxEmittersCurrent() const { return m_EmitterMap.m_HighestBitUsed + 1; }
    // "|", 57 dots and "|" with "P" at the particles' end and "E" at the
    // emitters' low end, or one "B" where they meet.
    const char* GetParticleBufferStatusString();

    u32                      m_GuardFront = 0;
    const void*              m_Systems[MAX_SYSTEMS]{};
    int                      m_SystemCount            = 0;
    int                      m_DynamicAllocation      = 0;
    int                      m_DynamicSize            = 0;
    int                      m_HeapFallback           = 0;
    int                      m_ParticleSlotsMayBeFree = 1;
    int                      m_EmitterSlotsMayBeFree  = 1;
    int                      m_BufferSize             = 0;
    unsigned char*           m_pBuffer                = nullptr;
    unsigned char*           m_pParticleBase          = nullptr;
    unsigned char*           m_pEmitterTop            = nullptr;
    unsigned char*           m_pLowerBegin            = nullptr;
    unsigned char*           m_pLowerEnd              = nullptr;
    CParticleSystemMemoryMap m_ParticleMap;
    CParticleSystemMemoryMap m_EmitterMap;
    CParticleSystemMemoryMap m_LowerLargeMap;
    CParticleSystemMemoryMap m_LowerSmallMap;
    int                      m_ParticleCount      = 0;
    int                      m_EmitterCount       = 0;
    int                      m_SimpleEmitterCount = 0;
    u32                      m_GuardBack          = 0;

    static int   bUsingStaticBuffer;
    static void* sStaticBuffer;

private:
    // A free particle slot that does not run into the emitters, or -1.
    int FindParticleSlot();
    // Above the particles' base: the end of the highest particle slot used, the low end of the highest emitter slot
    // used.
    long ParticleEndOffset() const;
    long EmitterLowOffset() const;
    bool OwnsAddress(const void* p) const;
    void FreeParticleOrBorrowed(const void* p);
    void FreeEmitterSlot(const void* p);
    void SetOverwriteProtectionValues();
};
