/*
 * Hands out contiguous pieces of a ring of memory and takes them back oldest first. Alloc places a
 * piece at the head and appends a record to a list ordered by age. GarbageCollect drops records
 * from the old end of that list and moves the tail to the oldest survivor. The tail bounds the
 * free space, so the list and the two pointers have to change together.
 */
#include "base/CRollingBuffer.h"

#include "host/kernel.h"

CRollingBuffer::CRollingBuffer(unsigned int maxAllocations, unsigned int size, void* memory, unsigned int firstId,
                               unsigned int idLimit)
    : m_Size(size), m_Owned(memory == nullptr), m_NextId(firstId), m_FirstId(firstId), m_IdLimit(idLimit),
      m_MaxAllocations(maxAllocations)
{
    if (m_Owned)
    {
        m_pRaw   = new u8[size + 63];
        // Up to 63 bytes are skipped to reach a multiple of 64: an address ending in 0x10 skips
        // 48. The outer mask turns 64 into 0 for an address that is already aligned.
        m_pStart = m_pRaw + ((64 - (reinterpret_cast<uintptr_t>(m_pRaw) & 63)) & 63);
        FlushCache(0);
    }
    else
    {
        m_pStart = static_cast<u8*>(memory);
    }
    m_pEnd         = m_pStart + size;
    m_pHead        = m_pStart;
    // Head at the start and tail at the end describe an empty ring, with the whole size free.
    m_pTail        = m_pEnd;
    m_pAllocations = new CAllocation[maxAllocations];
}

CRollingBuffer::~CRollingBuffer()
{
    delete[] m_pAllocations;
    delete[] m_pRaw;
}

CRollingBuffer::CAllocation* CRollingBuffer::AllocAllocation()
{
    for (unsigned int i = 0; i < m_MaxAllocations; ++i)
    {
        // A null address marks a free record, which is why GarbageCollect clears it.
        if (!m_pAllocations[i].m_pAddress)
        {
            return &m_pAllocations[i];
        }
    }
    return nullptr;
}

void* CRollingBuffer::Alloc(unsigned int size, unsigned short* idOut)
{
    u8* at = nullptr;
    if (m_pTail < m_pHead)
    {
        // Live data lies in [tail, head): free are [head, end), then [start, tail).
        if (static_cast<unsigned int>(m_pEnd - m_pHead) >= size)
        {
            at = m_pHead;
        }
        else if (static_cast<unsigned int>(m_pTail - m_pStart) >= size)
        {
            at = m_pStart;
        }
    }
    else if (static_cast<unsigned int>(m_pTail - m_pHead) >= size)
    {
        at = m_pHead;
    }

    // The record is taken before the ring moves, so that running out of
    // records leaves the ring as it was.
    CAllocation* record = at ? AllocAllocation() : nullptr;
    if (!record)
    {
        ++m_FailedCount;
        m_FailedBytes += size;
        return nullptr;
    }

    // The tail marks the oldest live allocation; without this, a ring filled
    // to its end would look empty once the head wraps to the start.
    if (!m_pOldest)
    {
        m_pTail = at;
    }
    // If the piece was placed at the start for lack of room at the end, the bytes left over there
    // stay unused until the tail wraps too.
    m_pHead = at + size;
    if (m_pHead >= m_pEnd)
    {
        m_pHead = m_pStart;
    }
    ++m_LiveCount;

    record->m_Id       = static_cast<u16>(m_NextId);
    record->m_Size     = size;
    record->m_pAddress = at;
    record->m_Flags    = 0;
    record->m_pPrev    = m_pNewest;
    record->m_pNext    = nullptr;
    if (m_pNewest)
    {
        m_pNewest->m_pNext = record;
    }
    else
    {
        m_pOldest = record;
    }
    m_pNewest = record;

    // Ids run from m_FirstId up to but not including m_IdLimit and then repeat.
    if (++m_NextId >= m_IdLimit)
    {
        m_NextId = m_FirstId;
    }
    if (idOut)
    {
        *idOut = record->m_Id;
    }
    return at;
}

void CRollingBuffer::GarbageCollect(unsigned short id)
{
    m_FailedBytes = 0;

    CAllocation* last = m_pOldest;
    // The search starts at the oldest record, so a repeated id matches its oldest use. An unknown
    // id releases nothing.
    while (last && last->m_Id != id)
    {
        last = last->m_pNext;
    }
    if (!last)
    {
        return;
    }

    // Everything up to and including the matching record is released, not just that one.
    CAllocation* stop = last->m_pNext;
    for (CAllocation* r = m_pOldest; r != stop;)
    {
        CAllocation* next = r->m_pNext;
        r->m_pAddress     = nullptr;
        r->m_pPrev        = nullptr;
        r->m_pNext        = nullptr;
        --m_LiveCount;
        r = next;
    }
    m_pOldest = stop;
    if (stop)
    {
        stop->m_pPrev = nullptr;
        m_pTail       = stop->m_pAddress;
    }
    else
    {
        // With nothing live, both pointers go back to their initial places, so the next piece can
        // use the full size in one run.
        m_pNewest = nullptr;
        m_pTail   = m_pEnd;
        m_pHead   = m_pStart;
    }
}
