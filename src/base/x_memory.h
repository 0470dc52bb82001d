// Heap and small-block pools. All dynamic memory comes from one heap that
// manages large system blocks itself; four fixed-size pools sit in front of it
// for requests of at most 128 bytes. Global new and delete jump through
// MemoryHandlers.
#pragma once

#include "base/x_types.h"
#include "host/arena.h"

class CSmallBlockAllocator;

// Header in front of every heap block, free or allocated (eight 32-bit words).
struct x_MemLink
{
    addr32<x_MemLink> Next;
    addr32<x_MemLink> Prev;
};

struct x_MemBlock
{
    x_MemLink          List;        // free list of its size class, or the allocated list
    addr32<x_MemBlock> AddrNext;    // next block in address order, null for the last
    addr32<x_MemBlock> AddrPrev;    // previous block in address order, null for the first
    addr32<u8>         RegionStart; // first byte owned; below the header when front waste was kept
    s32                RegionSize;  // bytes owned, header included
    s32                RequestedSize;
    u16                FreeFlag;
    u8                 Reserved;
    u8                 TopFlag;
};
static_assert(sizeof(x_MemBlock) == 32, "the block header is eight 32-bit words");

// The five replaceable memory hooks.
struct x_MemoryHandlerTable
{
    void* (*Allocate)(unsigned int size);
    void* (*DebugAllocate)(unsigned int size, const char* file, int line);
    void (*Free)(void* p);
    void (*HeapDump)(void (*print)(const char*));
    void (*Shutdown)();
};
extern x_MemoryHandlerTable MemoryHandlers;

void* DefaultAllocateFunction(unsigned int size);
void* DefaultDebugAllocateFunction(unsigned int size, const char* file, int line);

// Returned for a request of 0 bytes; never dereferenced, ignored by x_free.
#define X_MEM_ZERO_SIZE_PTR (HOST_Ptr(0xFFFFFFF0u))

// Start and stop.
void x_MemoryInit();
void x_MemoryKill();
void x_DonateBlock(unsigned char* memory, int bytes);
void x_SmallBlockInit(unsigned int tinyCount, unsigned int smallCount, unsigned int mediumCount,
                      unsigned int largeCount, unsigned int tinySize, unsigned int smallSize, unsigned int mediumSize,
                      unsigned int largeSize);
void x_SmallBlockKill();

extern CSmallBlockAllocator* gkTinyBlockAllocator;
extern CSmallBlockAllocator* gkSmallBlockAllocator;
extern CSmallBlockAllocator* gkMediumBlockAllocator;
extern CSmallBlockAllocator* gkLargeBlockAllocator;

// Allocation. alignExp is a power-of-two exponent: 4 means 16 bytes.
void* x_fn_malloc(int size, const char* file, int line);
void* x_fn_malloc_top(int size, const char* file, int line);
void* x_fn_malloc_aligned(int size, int alignExp, const char* file, int line);
void* x_fn_malloc_top_aligned(int size, int alignExp, const char* file, int line);
void* x_fn_hmalloc(int size, int alignExp, const char* file, int line);
void* x_fn_hmalloc_top(int size, int alignExp, const char* file, int line);
void  x_free(void* p);

// Statistics and inspection.
s32         x_TotalMemory();
s32         x_TotalMemoryFree();
s32         x_LargestBlockFree();
s32         x_TotalAllocatedBlocks();
s32         x_TotalFreedBlocks();
x_MemBlock* x_GetMemBlockHead();
void        x_GetHeapBounds(void*& low, void*& high);
u32         x_GetHeapNextSequenceCount();
xbool       x_MemStep_FirstAlloc(void*& address, int& size, unsigned int& sequence);
xbool       x_MemStep_NextAlloc(const void* previous, void*& address, int& size, unsigned int& sequence);
void        x_DumpHeapInfo(const char* fileName, int);
void        x_DumpHeapInfo2();

// Size class of a byte count: floor(log2 n) capped at 20, 0 for n <= 1.
s32 CompFreeHash(s32 n);

// The heap's bookkeeping values, for the game's memory reports and tests.
struct x_HeapState
{
    u32   HighMemHead;
    u32   LowMemTail;
    s32   NumAllocs;
    s32   NumFrees;
    s32   TinyBlockOverflows;
    s32   SmallBlockOverflows;
    s32   MediumBlockOverflows;
    s32   LargeBlockOverflows;
    s32   NDonations;
    s32   SysBlocksInUse; // non-null SysMemPtr slots
    xbool AllowGrowth;
};
void x_GetHeapState(x_HeapState& state);

// Empty hooks.
void       x_ProcessHeapDumpFunctions();
void       x_malloc_LogTag_Reset();
void       x_malloc_LogTag_SetName(const char* name);
void       InitMemoryLock();
void       LockMemory();
void       UnLockMemory();
void       KillMemoryLock();
extern s32 MemoryResourceLock;
