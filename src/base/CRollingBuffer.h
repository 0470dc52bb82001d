// A ring of allocations released in allocation order: a producer takes space
// with Alloc, and once the consumer reports an allocation's id as finished,
// GarbageCollect releases it and everything older.
#pragma once

#include "base/x_types.h"

class CRollingBuffer
{
public:
    struct CAllocation
    {
        u16          m_Id       = 0;
        u32          m_Size     = 0;
        u8*          m_pAddress = nullptr; // null while the record is free
        u32          m_Flags    = 0;
        CAllocation* m_pPrev    = nullptr;
        CAllocation* m_pNext    = nullptr;
    };

    // Without memory the ring is allocated here, aligned to 64 bytes. Ids run
    // from firstId to idLimit - 1 and then start again at firstId.
    CRollingBuffer(unsigned int maxAllocations, unsigned int size, void* memory, unsigned int firstId,
                   unsigned int idLimit);
    ~CRollingBuffer();
    CRollingBuffer(const CRollingBuffer&)            = delete;
    CRollingBuffer& operator=(const CRollingBuffer&) = delete;

    // Contiguous space for size bytes, or null when neither free stretch
    // holds it or every record is in use (counted as a failure).
    void* Alloc(unsigned int size, unsigned short* idOut);
    // Releases every live allocation up to and including the one with this id;
    // an id that no live allocation carries releases nothing.
    void         GarbageCollect(unsigned short id);
    CAllocation* AllocAllocation();

    u8*          GetStart() const { return m_pStart; }
    u8*          GetEnd() const { return m_pEnd; }
    u8*          GetHead() const { return m_pHead; }
    u8*          GetTail() const { return m_pTail; }
    unsigned int GetLiveAllocations() const { return m_LiveCount; }
    unsigned int GetFailedAllocations() const { return m_FailedCount; }
    unsigned int GetFailedBytes() const { return m_FailedBytes; }

private:
    [[maybe_unused]] unsigned int m_Size;
    bool                          m_Owned;
    u8*                           m_pRaw = nullptr;
    u8*                           m_pStart;
    u8*                           m_pEnd;
    u8*                           m_pTail;
    u8*                           m_pHead;
    unsigned int                  m_NextId;
    unsigned int                  m_FirstId;
    unsigned int                  m_IdLimit;
    unsigned int                  m_MaxAllocations;
    CAllocation*                  m_pAllocations;
    CAllocation*                  m_pOldest     = nullptr;
    CAllocation*                  m_pNewest     = nullptr;
    unsigned int                  m_LiveCount   = 0;
    unsigned int                  m_FailedCount = 0;
    unsigned int                  m_FailedBytes = 0;
};
