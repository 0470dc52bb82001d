// Test memory that the engine may store by address (DMA packets, bitmaps,
// fonts, heap donations): zero-filled and placed in the engine's arena, as the
// engine places its own. Freed when the buffer goes.
#pragma once

#include "host/arena.h"

#include <cstddef>
#include <type_traits>

template <typename T> class ArenaBuffer
{
    static_assert(std::is_trivial_v<T>);

public:
    explicit ArenaBuffer(std::size_t count = 1)
        : m_Data(static_cast<T*>(HOST_ArenaZeroed(sizeof(T) * count, alignof(T) > 16 ? alignof(T) : 16))),
          m_Count(count)
    {
    }
    ~ArenaBuffer() { HOST_ArenaFree(m_Data); }
    ArenaBuffer(const ArenaBuffer&)            = delete;
    ArenaBuffer& operator=(const ArenaBuffer&) = delete;

    T*          data() const { return m_Data; }
    std::size_t size() const { return m_Count; }
    std::size_t bytes() const { return m_Count * sizeof(T); }
    T&          operator[](std::size_t i) const { return m_Data[i]; }
    T*          begin() const { return m_Data; }
    T*          end() const { return m_Data + m_Count; }

private:
    T*          m_Data;
    std::size_t m_Count;
};
