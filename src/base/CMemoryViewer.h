// The on-screen heap viewer. This configuration has none: every operation is
// empty, but the game entry and level loading still make their calls.
#pragma once

#include "base/x_types.h"

// The heap walkers it is given: the first allocated block, and the one after a
// given block.
typedef xbool (*x_fn_MemStepFirst)(void*& address, int& size, unsigned int& sequence);
typedef xbool (*x_fn_MemStepNext)(const void* previous, void*& address, int& size, unsigned int& sequence);

class CMemoryViewer
{
public:
    CMemoryViewer(int, int, int, int) {}
    ~CMemoryViewer() {}

    void Render(int, int, int, int, int) {}
    void Update(int, int) {}
    void SetMapMethod_OrderedAllocBlocks(x_fn_MemStepFirst, x_fn_MemStepNext) {}
    void AddSequenceDelimiter(unsigned int) {}
};
