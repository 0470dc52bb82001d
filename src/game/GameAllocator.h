// Allocation of the game objects made in large numbers while levels load.
// Classes that derive from CGameClassAllocator allocate through it; it routes
// to the general heap, and a pool of the game's own could stand behind it.
#pragma once

#include <cstddef>

class CGameClassAllocator
{
public:
    static void* operator new(std::size_t size);
    static void* operator new[](std::size_t size);
    static void  operator delete(void* block);
    static void  operator delete[](void* block);
};
