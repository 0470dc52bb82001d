// The engine's address space. Records and packets hold 32-bit addresses, as on
// the console; natively they are offsets into one 4 GiB arena aligned on a
// 4 GiB boundary, so an address is also the pointer's low 32 bits. The arena is
// reserved at first use without access and committed as it is handed out. The
// first 64 KiB are never handed out, so address 0 stays null.
//
// HOST_Addr and HOST_Ptr are the only way a pointer becomes a 32-bit address
// and back. A pointer outside the arena could not be stored: HOST_Addr stops
// the program rather than truncate it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

namespace host
{
extern std::uintptr_t g_ArenaBase;
std::uintptr_t        ArenaReserve();
[[noreturn]] void     ArenaOutside(const void* p);
} // namespace host

inline std::uintptr_t HOST_ArenaBase()
{
    std::uintptr_t b = host::g_ArenaBase;
    return b ? b : host::ArenaReserve();
}

inline bool HOST_InArena(const void* p)
{
    return ((reinterpret_cast<std::uintptr_t>(p) ^ HOST_ArenaBase()) >> 32) == 0;
}

inline std::uint32_t HOST_Addr(const void* p)
{
    if (!p)
        return 0;
    if (!HOST_InArena(p))
        host::ArenaOutside(p);
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
}

template <typename T = void> inline T* HOST_Ptr(std::uint32_t address)
{
    return address ? reinterpret_cast<T*>(HOST_ArenaBase() | address) : nullptr;
}

// A 32-bit key or number carried through a void* context or handle; such a
// handle never points anywhere.
inline void*         HOST_KeyHandle(std::uint32_t key) { return reinterpret_cast<void*>(std::uintptr_t(key)); }
inline std::uint32_t HOST_HandleKey(const void* handle)
{
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(handle));
}

// Memory in the arena. Alignment is a power of two (at least 16 is given).
// Blocks of 64 KiB and more are page spans with an unmapped page after each,
// so two of them are never adjacent. Freed memory is poisoned for
// AddressSanitizer. Out of address space is fatal.
void* HOST_ArenaAlloc(std::size_t bytes, std::size_t align = 16);
void  HOST_ArenaFree(void* p);
void* HOST_ArenaZeroed(std::size_t bytes, std::size_t align = 16);

// A zero-filled object in the arena for statics that DMA reads by address;
// made on first use and never freed.
template <typename T> T& HOST_ArenaStatic()
{
    static_assert(std::is_trivial_v<T>);
    static T* p = static_cast<T*>(HOST_ArenaZeroed(sizeof(T), alignof(T) > 16 ? alignof(T) : 16));
    return *p;
}

// A 4-byte address field that reads and writes like a T*, for records whose
// layout is fixed (stored in files or read by the hardware model).
template <typename T> class addr32
{
public:
    addr32() = default;
    addr32(T* p) : m_Address(HOST_Addr(p)) {}
    addr32(std::nullptr_t) : m_Address(0) {}
    addr32& operator=(T* p)
    {
        m_Address = HOST_Addr(p);
        return *this;
    }
    addr32& operator=(std::nullptr_t)
    {
        m_Address = 0;
        return *this;
    }
    operator T*() const { return HOST_Ptr<T>(m_Address); }
    // As a cast from T* would: (u8*)bitmap.m_pData.
    template <typename U> explicit operator U*() const { return reinterpret_cast<U*>(HOST_Ptr<T>(m_Address)); }
    T*                             operator->() const { return HOST_Ptr<T>(m_Address); }
    template <typename U = T>
    requires(!std::is_void_v<U>) U& operator*() const { return *HOST_Ptr<U>(m_Address); }
    std::uint32_t                   Address() const { return m_Address; }
    void                            SetAddress(std::uint32_t a) { m_Address = a; }

private:
    std::uint32_t m_Address;
};
