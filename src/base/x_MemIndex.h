// The heap's index of free blocks by address (used by x_memory.cpp only).
#pragma once

#include "base/x_memory.h"

namespace MemIndex
{
using FitTest = bool (*)(void* context, x_MemBlock* block);

void Insert(x_MemBlock* block);
void Erase(x_MemBlock* block);
// Puts block in old's place (block may be old, after its size changed).
void Replace(x_MemBlock* old, x_MemBlock* block);
void Reset();

// The lowest- or highest-addressed free block of at least need bytes; the
// "Any" forms when every block of that size fits, the others when fits()
// must also accept it.
x_MemBlock* FindLowestAny(u32 need);
x_MemBlock* FindHighestAny(u32 need);
x_MemBlock* FindLowest(u32 need, FitTest fits, void* context);
x_MemBlock* FindHighest(u32 need, FitTest fits, void* context);

// The largest free region, 0 when there is none.
u32 LargestSize();
} // namespace MemIndex
