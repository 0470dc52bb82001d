// One fixed-size block pool in front of the heap.
#pragma once

#include "base/x_types.h"
#include "host/arena.h"

#include <cstring>

class CSmallBlockAllocator
{
public:
    // The buffer belongs to the caller; the pool only threads its free list
    // through it as 32-bit addresses, so it lies in the engine's arena and
    // blocks of 4 bytes hold a link.
    CSmallBlockAllocator(void* buffer, unsigned int bytes, unsigned int blockSize);
    ~CSmallBlockAllocator() {}

    void* Allocate(unsigned int size)
    {
        if (size > m_BlockSize || !m_FreeHead)
            return nullptr;
        void* block = m_FreeHead;
        u32   next;
        std::memcpy(&next, block, sizeof next);
        m_FreeHead = HOST_Ptr(next);
        if (++m_InUse > m_PeakInUse)
            m_PeakInUse = m_InUse;
        m_FreeCount--;
        return block;
    }

    bool Contains(const void* p) const
    {
        uintptr_t offset = (uintptr_t)p - (uintptr_t)m_Buffer;
        return (uintptr_t)p >= (uintptr_t)m_Buffer && m_BytesLen >= m_BlockSize && offset <= m_BytesLen - m_BlockSize;
    }

    // True when the block belonged to this pool.
    bool Free(void* p)
    {
        if (!Contains(p))
            return false;
        u32 next = HOST_Addr(m_FreeHead);
        std::memcpy(p, &next, sizeof next);
        m_FreeHead = p;
        m_InUse--;
        m_FreeCount++;
        return true;
    }

    void*        Buffer() const { return m_Buffer; }
    unsigned int Bytes() const { return m_BytesLen; }
    unsigned int BlockSize() const { return m_BlockSize; }
    unsigned int InUse() const { return m_InUse; }
    unsigned int PeakInUse() const { return m_PeakInUse; }
    unsigned int FreeCount() const { return m_FreeCount; }

private:
    void*        m_Buffer;
    unsigned int m_BytesLen;
    unsigned int m_BlockSize;
    void*        m_FreeHead;
    unsigned int m_InUse;
    unsigned int m_PeakInUse;
    unsigned int m_FreeCount;
};
