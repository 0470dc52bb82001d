// The host layer's own memory. Global new and delete feed the game heap once
// it is up; the host stands in for hardware and libraries that lived outside
// that heap on the console, so everything it keeps comes from the C library's
// allocator instead, and the game's memory figures stay the console's.
#pragma once

#include "host/fatal.h"

#include <cstddef>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace host
{

template <class T> class HostAllocator
{
public:
    using value_type                             = T;
    using size_type                              = std::size_t;
    using difference_type                        = std::ptrdiff_t;
    using propagate_on_container_move_assignment = std::true_type;
    using is_always_equal                        = std::true_type;

    template <class U> struct rebind
    {
        using other = HostAllocator<U>;
    };

    HostAllocator() noexcept = default;
    template <class U> HostAllocator(const HostAllocator<U>&) noexcept {}

    T* allocate(std::size_t n)
    {
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            HOST_Fatal("host memory: %u objects of %u bytes do not fit", (unsigned)n, (unsigned)sizeof(T));
        const std::size_t bytes = n ? n * sizeof(T) : 1;
        void*             p;
        if constexpr (alignof(T) > alignof(std::max_align_t))
            p = std::aligned_alloc(alignof(T), (bytes + alignof(T) - 1) / alignof(T) * alignof(T));
        else
            p = std::malloc(bytes);
        if (!p)
            HOST_Fatal("host memory: out of memory for %u bytes", (unsigned)bytes);
        return static_cast<T*>(p);
    }

    void deallocate(T* p, std::size_t) noexcept { std::free(p); }
};

template <class T, class U> bool operator==(const HostAllocator<T>&, const HostAllocator<U>&) noexcept { return true; }

template <class T> using vector = std::vector<T, HostAllocator<T>>;
template <class T> using deque  = std::deque<T, HostAllocator<T>>;
template <class K, class V, class Less = std::less<K>>
using map    = std::map<K, V, Less, HostAllocator<std::pair<const K, V>>>;
using string = std::basic_string<char, std::char_traits<char>, HostAllocator<char>>;

} // namespace host

// Single host objects, outside the game heap.
template <class T, class... Args> T* HOST_New(Args&&... args)
{
    T* p = host::HostAllocator<T>().allocate(1);
    return ::new (static_cast<void*>(p)) T(std::forward<Args>(args)...);
}

template <class T> void HOST_Delete(T* p)
{
    if (!p)
        return;
    p->~T();
    host::HostAllocator<T>().deallocate(p, 1);
}
