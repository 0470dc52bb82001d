#include "base/x_SmallBlockAllocator.h"

#include <cstring>

CSmallBlockAllocator::CSmallBlockAllocator(void* buffer, unsigned int bytes, unsigned int blockSize)
    : m_Buffer(buffer), m_BytesLen(bytes), m_BlockSize(blockSize), m_FreeHead(nullptr), m_InUse(0), m_PeakInUse(0),
      m_FreeCount(0)
{
    // A block must hold the free-list link.
    unsigned int count = blockSize >= sizeof(u32) ? bytes / blockSize : 0;
    if (!buffer || count == 0)
    {
        m_BytesLen = 0;
        return;
    }
    // Thread the free list in address order: block i points to block i + 1.
    u8* base = (u8*)buffer;
    for (unsigned int i = 0; i < count; i++)
    {
        u32 next = i + 1 < count ? HOST_Addr(base + (i + 1) * blockSize) : 0;
        std::memcpy(base + i * blockSize, &next, sizeof next);
    }
    m_FreeHead  = base;
    m_FreeCount = count;
}
