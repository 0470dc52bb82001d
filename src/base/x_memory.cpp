// Heap and small-block pools.
//
// Free blocks sit in 21 size-class lists; the placement rule is "lowest
// fitting address" for bottom requests and "highest fitting address" for top
// requests, over every free block. To find that block without scanning all of
// them, the free blocks are also kept in an address-ordered index
// (x_MemIndex.cpp).
//
// On the host the heap's system blocks come from the engine's arena (each with
// unmapped space after it, so two are never adjacent), and code runs before
// x_MemoryInit and after x_MemoryKill (static initialisers, the test runner).
// Requests made while the heap is down go to the arena's allocator, and x_free
// sends every pointer that lies outside the heap's donated ranges back there.
// A system block that still holds allocations at x_MemoryKill is kept (never
// written again) so that late readers and deleters of those objects stay safe.

#include "base/x_memory.h"

#include "base/x_MemIndex.h"
#include "base/x_SmallBlockAllocator.h"
#include "base/x_printf.h"
#include "base/x_stdio.h"

#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

// Under AddressSanitizer the heap marks what is not handed out (free space,
// waste, the rounding after a request) as unaddressable, so that overruns and
// use after free inside the heap's system blocks are still caught.
#if defined(__SANITIZE_ADDRESS__)
#define CORVANE_HEAP_POISONING 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVANE_HEAP_POISONING 1
#endif
#endif
// ThreadSanitizer must see every allocation, or it takes a block the heap
// hands out again for memory two threads share: its runtime keeps the
// global new and delete.
#if defined(__SANITIZE_THREAD__)
#define CORVANE_RUNTIME_NEW 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define CORVANE_RUNTIME_NEW 1
#endif
#endif
#ifdef CORVANE_HEAP_POISONING
#include <sanitizer/asan_interface.h>
#define HEAP_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define HEAP_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define HEAP_POISON(p, n) ((void)(p), (void)(n))
#define HEAP_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

x_MemoryHandlerTable MemoryHandlers = {DefaultAllocateFunction, DefaultDebugAllocateFunction, x_free, nullptr, nullptr};

CSmallBlockAllocator* gkTinyBlockAllocator   = nullptr;
CSmallBlockAllocator* gkSmallBlockAllocator  = nullptr;
CSmallBlockAllocator* gkMediumBlockAllocator = nullptr;
CSmallBlockAllocator* gkLargeBlockAllocator  = nullptr;

s32 MemoryResourceLock = 0;

namespace
{
const s32 kNumClasses     = 21;
const s32 kHeaderBytes    = 32;
const s32 kNumSysSlots    = 32;
const s32 kGrowthBytes    = 1 << 20;
const s32 kMinDonation    = 1024;
const s32 kSearchReport   = 10001;
const s32 kMaxAlignExp    = 30;
const s32 kInitialRequest = 27070719; // (32 MiB - 1) - 64 KiB stack - program image end on the console

// The lists' end links live in the engine's memory: blocks link to them by
// 32-bit address.
struct ListEnds
{
    x_MemLink FreeHead[kNumClasses];
    x_MemLink FreeTail[kNumClasses];
    x_MemLink HeapHead;
    x_MemLink HeapTail;
};
ListEnds& s_Ends                   = HOST_ArenaStatic<ListEnds>();
x_MemLink (&FreeHead)[kNumClasses] = s_Ends.FreeHead;
x_MemLink (&FreeTail)[kNumClasses] = s_Ends.FreeTail;
x_MemLink&  HeapHead               = s_Ends.HeapHead;
x_MemLink&  HeapTail               = s_Ends.HeapTail;
s32         FreeCount[kNumClasses];
x_MemBlock* GlobalHead           = nullptr;
s32         MinUsefulBlockSize   = 32;
u32         HighMemHead          = 0;
u32         LowMemTail           = 0;
s32         NumAllocs            = 0;
s32         NumFrees             = 0;
s32         TinyBlockOverflows   = 0;
s32         SmallBlockOverflows  = 0;
s32         MediumBlockOverflows = 0;
s32         LargeBlockOverflows  = 0;
s32         AllowGrowth          = 0;
void*       SysMemPtr[kNumSysSlots];
s32         NDonations = 0;
bool        s_HeapUp   = false;

//------------------------------------------------------------------------------
// Address ranges: what the heap manages now (donated) and what it has left
// behind with live objects in it (retired). Kept in system memory.

struct Range
{
    uintptr_t Lo;
    uintptr_t Hi;
    s32       Live;   // allocations left in it when the heap was killed
    bool      System; // a SysMemPtr block, returned to the arena once empty
};

struct RangeList
{
    Range*    Items = nullptr;
    s32       Count = 0;
    s32       Cap   = 0;
    uintptr_t Lo    = UINTPTR_MAX;
    uintptr_t Hi    = 0;

    bool Add(const Range& range)
    {
        if (Count == Cap)
        {
            s32    cap   = Cap ? Cap * 2 : 64;
            Range* items = (Range*)std::realloc(Items, sizeof(Range) * cap);
            if (!items)
                return false;
            Items = items;
            Cap   = cap;
        }
        Items[Count++] = range;
        if (range.Lo < Lo)
            Lo = range.Lo;
        if (range.Hi > Hi)
            Hi = range.Hi;
        return true;
    }
    Range* Find(uintptr_t p)
    {
        if (p < Lo || p >= Hi)
            return nullptr;
        for (s32 i = 0; i < Count; i++)
            if (p >= Items[i].Lo && p < Items[i].Hi)
                return &Items[i];
        return nullptr;
    }
    void Remove(Range* range)
    {
        *range = Items[--Count];
        Lo     = UINTPTR_MAX;
        Hi     = 0;
        for (s32 i = 0; i < Count; i++)
        {
            if (Items[i].Lo < Lo)
                Lo = Items[i].Lo;
            if (Items[i].Hi > Hi)
                Hi = Items[i].Hi;
        }
    }
    void Clear()
    {
        Count = 0;
        Lo    = UINTPTR_MAX;
        Hi    = 0;
    }
};

// Pool buffers that x_SmallBlockKill left in place because blocks were still
// handed out.
struct KeptPool
{
    void* Buffer;
    s32   InUse;
};
KeptPool s_KeptPools[16];
s32      s_NumKeptPools = 0;

RangeList s_Donated;
RangeList s_Retired;

//------------------------------------------------------------------------------
// Lists and the address chain

inline uintptr_t   RoundUp(uintptr_t v, uintptr_t align) { return (v + align - 1) & ~(align - 1); }
inline u8*         RegionEnd(const x_MemBlock* b) { return b->RegionStart + b->RegionSize; }
inline x_MemBlock* UserPtrToMemBlock(const void* p) { return (x_MemBlock*)((u8*)p - kHeaderBytes); }

void ListInsertAfter(x_MemLink* head, x_MemLink* link)
{
    link->Next       = head->Next;
    link->Prev       = head;
    head->Next->Prev = link;
    head->Next       = link;
}

void ListRemove(x_MemLink* link)
{
    link->Prev->Next = link->Next;
    link->Next->Prev = link->Prev;
    link->Next = link->Prev = nullptr;
}

void ListReset(x_MemLink& head, x_MemLink& tail)
{
    head.Next = &tail;
    head.Prev = nullptr;
    tail.Next = nullptr;
    tail.Prev = &head;
}

// A free block's header; its body is left as it is.
void InitBlockHeader(x_MemBlock* b, s32 size, u8* start)
{
    HEAP_UNPOISON(b, kHeaderBytes);
    b->List.Next     = nullptr;
    b->List.Prev     = nullptr;
    b->AddrNext      = nullptr;
    b->AddrPrev      = nullptr;
    b->RegionStart   = start;
    b->RegionSize    = size;
    b->RequestedSize = 0;
    b->FreeFlag      = 1;
    b->Reserved      = 0;
    b->TopFlag       = 0;
}

void InitBlock(x_MemBlock* b, s32 size, u8* start)
{
    InitBlockHeader(b, size, start);
    HEAP_POISON((u8*)b + kHeaderBytes, size - kHeaderBytes);
}

void ClassLink(x_MemBlock* b)
{
    s32 c = CompFreeHash(b->RegionSize);
    ListInsertAfter(&FreeHead[c], &b->List);
    FreeCount[c]++;
}

void ClassUnlink(x_MemBlock* b)
{
    s32 c = CompFreeHash(b->RegionSize);
    ListRemove(&b->List);
    FreeCount[c]--;
}

// Points the neighbours named in b's address links (and GlobalHead) at b.
void AdoptChainPlace(x_MemBlock* b)
{
    if (b->AddrPrev)
        b->AddrPrev->AddrNext = b;
    else
        GlobalHead = b;
    if (b->AddrNext)
        b->AddrNext->AddrPrev = b;
}

// Merges the new free block b with address-adjacent free neighbours and files
// the result in its class list and the index. The index keeps its nodes where
// it can: a grown neighbour keeps its key, an absorbed successor hands its
// node to b.
void MergeNeighboringFrees(x_MemBlock* b)
{
    x_MemBlock* self       = b;
    x_MemBlock* prev       = b->AddrPrev;
    bool        mergedPrev = false;
    if (prev && prev->FreeFlag && RegionEnd(prev) == b->RegionStart)
    {
        ClassUnlink(prev);
        prev->RegionSize += b->RegionSize;
        prev->AddrNext = b->AddrNext;
        if (b->AddrNext)
            b->AddrNext->AddrPrev = prev;
        b          = prev;
        mergedPrev = true;
    }
    x_MemBlock* next       = b->AddrNext;
    bool        mergedNext = false;
    if (next && next->FreeFlag && RegionEnd(b) == next->RegionStart)
    {
        ClassUnlink(next);
        b->RegionSize += next->RegionSize;
        b->AddrNext = next->AddrNext;
        if (next->AddrNext)
            next->AddrNext->AddrPrev = b;
        mergedNext = true;
    }
    ClassLink(b);
    if (mergedPrev && mergedNext)
        MemIndex::Erase(next);
    if (mergedPrev)
        MemIndex::Replace(b, b);
    else if (mergedNext)
        MemIndex::Replace(next, b);
    else
        MemIndex::Insert(b);

    // Absorbed headers are free space now.
    if (mergedPrev)
        HEAP_POISON(self, kHeaderBytes);
    if (mergedNext)
        HEAP_POISON(next, kHeaderBytes);
}

//------------------------------------------------------------------------------
// Search, carving and freeing

// A fit test for the index: calls the lambda behind context.
template <typename F> bool Call(void* context, x_MemBlock* b) { return (*static_cast<F*>(context))(b); }

x_MemBlock* FindAlignedMemory(u32 r, s32 alignExp, u8*& p)
{
    uintptr_t align = (uintptr_t)1 << alignExp;
    u64       need  = (u64)r + kHeaderBytes;
    if (need > INT_MAX)
        return nullptr;

    s32 examined = 0;
    for (s32 c = CompFreeHash((s32)need); c < kNumClasses; c++)
        examined += FreeCount[c];
    if (examined >= kSearchReport)
        x_printf("Searched %d blocks\n", examined);

    auto fits = [&](x_MemBlock* b)
    {
        u64 at = RoundUp((uintptr_t)b + kHeaderBytes, align);
        return at + r <= (u64)(uintptr_t)RegionEnd(b);
    };
    x_MemBlock* b = alignExp <= 4 ? MemIndex::FindLowestAny((u32)need)
                                  : MemIndex::FindLowest((u32)need, Call<decltype(fits)>, &fits);
    if (!b)
        return nullptr;
    p = (u8*)RoundUp((uintptr_t)b + kHeaderBytes, align);
    if (LowMemTail == 0 || LowMemTail < HOST_Addr(p + r))
        LowMemTail = HOST_Addr(p + r - 1);
    return b;
}

x_MemBlock* FindAlignedMemoryTop(u32 r, s32 alignExp, u8*& p)
{
    uintptr_t align = (uintptr_t)1 << alignExp;
    u64       need  = (u64)r + kHeaderBytes;
    if (need > INT_MAX)
        return nullptr;

    // Only a block whose end - r is already aligned keeps p + r inside it.
    auto fits = [&](x_MemBlock* b)
    {
        uintptr_t end = (uintptr_t)RegionEnd(b);
        return RoundUp(end - r, align) == end - r;
    };
    x_MemBlock* b = alignExp <= 4 ? MemIndex::FindHighestAny((u32)need)
                                  : MemIndex::FindHighest((u32)need, Call<decltype(fits)>, &fits);
    if (!b)
        return nullptr;
    p      = RegionEnd(b) - r;
    u32 at = HOST_Addr(p);
    if (LowMemTail >= at && HighMemHead != 0 && HighMemHead >= at)
    {
        x_printf("*** High memory crossing into low memory! ***\n");
        return nullptr;
    }
    if (HighMemHead == 0 || HighMemHead > at)
        HighMemHead = at;
    return b;
}

x_MemBlock* AllocateBlock(x_MemBlock* b, u8* p, s32 size)
{
    NumAllocs++;
    u8*         start   = b->RegionStart;
    s32         regSize = b->RegionSize;
    x_MemBlock* prev    = b->AddrPrev;
    x_MemBlock* next    = b->AddrNext;
    s32         rounded = (s32)RoundUp((u32)size, 16);
    s32         front   = (s32)((p - kHeaderBytes) - start);
    s32         rear    = (s32)((start + regSize) - (p + rounded));

    ClassUnlink(b);
    // The new header may overlap the old one: everything needed was copied.
    x_MemBlock* n = UserPtrToMemBlock(p);
    HEAP_UNPOISON(n, kHeaderBytes);
    n->RegionStart   = start;
    n->RegionSize    = regSize;
    n->AddrPrev      = prev;
    n->AddrNext      = next;
    n->RequestedSize = size;
    n->FreeFlag      = 0;
    n->Reserved      = 0;
    n->TopFlag       = 0;
    AdoptChainPlace(n);
    ListInsertAfter(&HeapHead, &n->List);

    // The pieces' bodies lie in the free block's, which is poisoned already:
    // poisoning them again cost a write of shadow memory as long as the rest
    // of the heap on every allocation from its top free block.
    // The free block's index node passes to the piece left at its address,
    // else to the rear piece; no other free block lies between them.
    x_MemBlock* f = nullptr;
    x_MemBlock* t = nullptr;
    if (front >= MinUsefulBlockSize)
    {
        f = (x_MemBlock*)start;
        InitBlockHeader(f, front, start);
        f->AddrPrev = prev;
        f->AddrNext = n;
        AdoptChainPlace(f);
        n->RegionStart = (u8*)n;
        n->RegionSize -= front;
        ClassLink(f);
    }
    if (rear >= MinUsefulBlockSize)
    {
        u8* at = p + rounded;
        t      = (x_MemBlock*)at;
        InitBlockHeader(t, rear, at);
        t->AddrPrev = n;
        t->AddrNext = n->AddrNext;
        AdoptChainPlace(t);
        n->RegionSize -= rear;
        ClassLink(t);
    }
    x_MemBlock* old = (x_MemBlock*)start;
    if (f)
    {
        MemIndex::Replace(old, f);
        if (t)
            MemIndex::Insert(t);
    }
    else if (t)
        MemIndex::Replace(old, t);
    else
        MemIndex::Erase(old);

    HEAP_UNPOISON(p, size);
    if (n->RegionStart < (u8*)n)
        HEAP_POISON(n->RegionStart, (u8*)n - n->RegionStart); // kept front waste
    return n;
}

void FreeBlock(x_MemBlock* b)
{
    LockMemory();
    u32 lo = b->RegionStart.Address();
    u32 hi = lo + (u32)b->RegionSize;
    if (b->TopFlag && HighMemHead >= lo && HighMemHead <= hi)
    {
        HighMemHead = 0;
        for (x_MemBlock* x = b->AddrNext; x; x = x->AddrNext)
            if (!x->FreeFlag && x->TopFlag)
            {
                HighMemHead = x->RegionStart.Address();
                break;
            }
    }
    if (!b->TopFlag && LowMemTail >= lo && LowMemTail <= hi)
    {
        LowMemTail = 0;
        for (x_MemBlock* x = b->AddrPrev; x; x = x->AddrPrev)
            if (!x->FreeFlag && !x->TopFlag)
            {
                LowMemTail = x->RegionStart.Address() + (u32)x->RequestedSize - 1;
                break;
            }
    }

    ListRemove(&b->List);
    u8*         start = b->RegionStart;
    s32         size  = b->RegionSize;
    x_MemBlock* prev  = b->AddrPrev;
    x_MemBlock* next  = b->AddrNext;
    x_MemBlock* f     = (x_MemBlock*)start;
    InitBlock(f, size, start);
    f->AddrPrev = prev;
    f->AddrNext = next;
    AdoptChainPlace(f);
    NumFrees++;
    MergeNeighboringFrees(f);
    UnLockMemory();
}

bool Grow(s32 size)
{
    u64 need  = (u64)(u32)size + 2 * (u64)MinUsefulBlockSize + 64;
    u64 bytes = need <= (u64)kGrowthBytes ? (u64)kGrowthBytes : RoundUp(need, 16);
    if (bytes > INT_MAX)
        return false;
    s32 slot = 0;
    while (slot < kNumSysSlots && SysMemPtr[slot])
        slot++;
    if (slot == kNumSysSlots)
        return false;
    void* mem       = HOST_ArenaAlloc((size_t)bytes);
    SysMemPtr[slot] = mem;
    x_DonateBlock((unsigned char*)mem, (s32)bytes);
    NDonations++;
    return true;
}

void* SystemAlloc(s32 size, s32 alignExp)
{
    return HOST_ArenaAlloc((size_t)size, (size_t)1 << (alignExp < 4 ? 4 : alignExp));
}

// Returns the system blocks. A range that still holds allocations is kept:
// frees into it are only counted, and it goes back to the system once the
// last of them has arrived.
void ReleaseSystemBlocks()
{
    for (s32 i = 0; i < s_Donated.Count; i++)
    {
        s_Donated.Items[i].Live   = 0;
        s_Donated.Items[i].System = false;
        for (s32 j = 0; j < kNumSysSlots; j++)
            if (SysMemPtr[j] && (uintptr_t)SysMemPtr[j] == s_Donated.Items[i].Lo)
                s_Donated.Items[i].System = true;
    }
    for (x_MemLink* l = HeapHead.Next; l && l != &HeapTail; l = l->Next)
        if (Range* r = s_Donated.Find((uintptr_t)l))
            r->Live++;
    // A kept pool buffer is one heap block standing for its handed-out blocks.
    for (s32 i = 0; i < s_NumKeptPools; i++)
        if (Range* r = s_Donated.Find((uintptr_t)s_KeptPools[i].Buffer))
            r->Live += s_KeptPools[i].InUse - 1;
    s_NumKeptPools = 0;

    for (s32 i = 0; i < s_Donated.Count; i++)
    {
        // Memory leaves the heap as ordinary memory again.
        HEAP_UNPOISON((void*)s_Donated.Items[i].Lo, s_Donated.Items[i].Hi - s_Donated.Items[i].Lo);
        if (s_Donated.Items[i].Live > 0)
            s_Retired.Add(s_Donated.Items[i]);
    }
    for (s32 i = 0; i < kNumSysSlots; i++)
    {
        if (!SysMemPtr[i])
            continue;
        Range* r = s_Donated.Find((uintptr_t)SysMemPtr[i]);
        if (!r || r->Live == 0)
            HOST_ArenaFree(SysMemPtr[i]);
        SysMemPtr[i] = nullptr;
    }
    s_Donated.Clear();

    // Nothing may walk into the released memory.
    for (s32 c = 0; c < kNumClasses; c++)
    {
        ListReset(FreeHead[c], FreeTail[c]);
        FreeCount[c] = 0;
    }
    ListReset(HeapHead, HeapTail);
    GlobalHead  = nullptr;
    HighMemHead = 0;
    LowMemTail  = 0;
    MemIndex::Reset();
    s_HeapUp = false;
}

CSmallBlockAllocator** const s_Pools[4] = {&gkTinyBlockAllocator, &gkSmallBlockAllocator, &gkMediumBlockAllocator,
                                           &gkLargeBlockAllocator};
s32* const s_Overflows[4] = {&TinyBlockOverflows, &SmallBlockOverflows, &MediumBlockOverflows, &LargeBlockOverflows};

unsigned int* s_DumpFile = nullptr;

void PrintDumpInfo(const char* text)
{
    if (s_DumpFile)
        x_fprintf(s_DumpFile, "%s", text);
    else
        x_printf("%s", text);
}
} // namespace

//------------------------------------------------------------------------------
// Hooks

void* DefaultAllocateFunction(unsigned int size) { return x_fn_hmalloc((int)size, 4, "", 0); }

void* DefaultDebugAllocateFunction(unsigned int size, const char* file, int line)
{
    return x_fn_hmalloc((int)size, 4, file, line);
}

void x_ProcessHeapDumpFunctions() {}
void x_malloc_LogTag_Reset() {}
void x_malloc_LogTag_SetName(const char*) {}
void InitMemoryLock() { MemoryResourceLock = 1; }
void LockMemory() {}
void UnLockMemory() {}
void KillMemoryLock() {}

s32 CompFreeHash(s32 n)
{
    if (n <= 1)
        return 0;
    s32 k = 31 - __builtin_clz((u32)n);
    return k > 20 ? 20 : k;
}

//------------------------------------------------------------------------------
// Start and stop

void x_MemoryInit()
{
    if (s_HeapUp)
    {
        x_SmallBlockKill();
        ReleaseSystemBlocks();
    }
    for (s32 c = 0; c < kNumClasses; c++)
    {
        ListReset(FreeHead[c], FreeTail[c]);
        FreeCount[c] = 0;
    }
    ListReset(HeapHead, HeapTail);
    MemIndex::Reset();
    s_Donated.Clear();
    GlobalHead           = nullptr;
    HighMemHead          = 0;
    LowMemTail           = 0;
    NumAllocs            = 0;
    NumFrees             = 0;
    TinyBlockOverflows   = 0;
    SmallBlockOverflows  = 0;
    MediumBlockOverflows = 0;
    LargeBlockOverflows  = 0;
    MinUsefulBlockSize   = 32;
    AllowGrowth          = 1;
    s_HeapUp             = true;

    void* mem    = HOST_ArenaAlloc((size_t)kInitialRequest);
    SysMemPtr[0] = mem;
    x_DonateBlock((unsigned char*)mem, kInitialRequest);
    NDonations = 1;
}

void x_MemoryKill()
{
    if (MemoryHandlers.Shutdown)
        MemoryHandlers.Shutdown();
    x_SmallBlockKill();
    ReleaseSystemBlocks();
}

void x_DonateBlock(unsigned char* memory, int bytes)
{
    if (!memory || bytes <= 0)
        return;
    uintptr_t start = RoundUp((uintptr_t)memory, 16);
    uintptr_t end   = ((uintptr_t)memory + (uintptr_t)bytes) & ~(uintptr_t)15;
    if (end <= start)
        return;
    s32 size = (s32)(end - start);
    if (size < kMinDonation || size < MinUsefulBlockSize)
        return;
    uintptr_t lo = (uintptr_t)memory;
    uintptr_t hi = lo + (uintptr_t)bytes;
    // Memory handed over again is the heap's now, whatever a killed heap left in it.
    for (s32 i = s_Retired.Count - 1; i >= 0; i--)
        if (s_Retired.Items[i].Lo < hi && lo < s_Retired.Items[i].Hi)
            s_Retired.Remove(&s_Retired.Items[i]);
    if (!s_Donated.Add({lo, hi, 0, false}))
        return;

    u8*         at = memory + (start - lo);
    x_MemBlock* b  = (x_MemBlock*)at;
    InitBlock(b, size, at);
    x_MemBlock* prev = nullptr;
    x_MemBlock* next = GlobalHead;
    while (next && (uintptr_t)next < start)
    {
        prev = next;
        next = next->AddrNext;
    }
    b->AddrPrev = prev;
    b->AddrNext = next;
    AdoptChainPlace(b);
    MergeNeighboringFrees(b);
}

//------------------------------------------------------------------------------
// Pools

void x_SmallBlockInit(unsigned int tinyCount, unsigned int smallCount, unsigned int mediumCount,
                      unsigned int largeCount, unsigned int tinySize, unsigned int smallSize, unsigned int mediumSize,
                      unsigned int largeSize)
{
    const unsigned int counts[4] = {tinyCount, smallCount, mediumCount, largeCount};
    const unsigned int sizes[4]  = {tinySize, smallSize, mediumSize, largeSize};
    for (s32 i = 0; i < 4; i++)
    {
        u64          total  = (u64)counts[i] * sizes[i];
        unsigned int bytes  = total > INT_MAX ? 0 : (unsigned int)total;
        u8*          buffer = new u8[bytes];
        if (!buffer || buffer == X_MEM_ZERO_SIZE_PTR)
            bytes = 0;
        *s_Pools[i] = new CSmallBlockAllocator(buffer, bytes, sizes[i]);
    }
}

void x_SmallBlockKill()
{
    for (s32 i = 3; i >= 0; i--)
    {
        CSmallBlockAllocator* pool = *s_Pools[i];
        if (!pool)
            continue;
        u8*  buffer = (u8*)pool->Buffer();
        bool inUse  = pool->InUse() != 0;
        if (inUse && s_NumKeptPools < 16)
            s_KeptPools[s_NumKeptPools++] = {buffer, (s32)pool->InUse()};
        delete pool;
        *s_Pools[i] = nullptr;
        // Blocks still handed out keep their buffer, so late frees stay harmless.
        if (!inUse)
            delete[] buffer;
    }
}

//------------------------------------------------------------------------------
// Allocation

void* x_fn_malloc(int size, const char* file, int line) { return x_fn_malloc_aligned(size, 4, file, line); }

void* x_fn_malloc_top(int size, const char* file, int line) { return x_fn_malloc_top_aligned(size, 4, file, line); }

void* x_fn_malloc_aligned(int size, int alignExp, const char* file, int line)
{
    if (size < 65536)
        return x_fn_hmalloc(size, alignExp, file, line);
    return x_fn_malloc_top_aligned(size, alignExp, file, line);
}

void* x_fn_malloc_top_aligned(int size, int alignExp, const char* file, int line)
{
    return x_fn_hmalloc_top(size, alignExp, file, line);
}

void* x_fn_hmalloc(int size, int alignExp, const char*, int)
{
    if (size == 0)
        return X_MEM_ZERO_SIZE_PTR;
    for (s32 i = 0; i < 4; i++)
    {
        CSmallBlockAllocator* pool = *s_Pools[i];
        if (pool && pool->BlockSize() >= (unsigned int)size)
        {
            if (void* p = pool->Allocate((unsigned int)size))
                return p;
            (*s_Overflows[i])++;
            break;
        }
    }
    if (size < 0 || alignExp < 0 || alignExp > kMaxAlignExp)
        return nullptr;
    if (!s_HeapUp)
        return SystemAlloc(size, alignExp);

    LockMemory();
    u32         r = (u32)RoundUp((u32)size, 16);
    u8*         p = nullptr;
    x_MemBlock* b = FindAlignedMemory(r, alignExp, p);
    if (!b && AllowGrowth && Grow(size))
        b = FindAlignedMemory(r, alignExp, p);
    if (b)
        AllocateBlock(b, p, size);
    UnLockMemory();
    return b ? p : nullptr;
}

void* x_fn_hmalloc_top(int size, int alignExp, const char* file, int line)
{
    if (size == 0)
        return X_MEM_ZERO_SIZE_PTR;
    if (size < 0 || alignExp < 0 || alignExp > kMaxAlignExp)
        return nullptr;
    if (!s_HeapUp)
        return SystemAlloc(size, alignExp);

    LockMemory();
    u32         r = (u32)RoundUp((u32)size, 16);
    u8*         p = nullptr;
    x_MemBlock* b = FindAlignedMemoryTop(r, alignExp, p);
    if (b)
        AllocateBlock(b, p, size)->TopFlag = 1;
    UnLockMemory();
    if (b)
        return p;
    // The top end never grows the heap: the bottom search does.
    return x_fn_hmalloc(size, alignExp, file, line);
}

void x_free(void* p)
{
    if (!p || p == X_MEM_ZERO_SIZE_PTR)
        return;
    for (s32 i = 0; i < 4; i++)
    {
        CSmallBlockAllocator* pool = *s_Pools[i];
        if (!pool || !pool->Contains(p))
            continue;
        // The sanitizer keeps the length word that new[] puts before objects
        // with destructors marked unaddressable; the block goes back whole.
        HEAP_UNPOISON(p, pool->BlockSize());
        pool->Free(p);
        return;
    }
    if (!s_Donated.Find((uintptr_t)p))
    {
        // Not the heap's: left behind by a killed heap, or the system allocator's.
        if (Range* r = s_Retired.Find((uintptr_t)p))
        {
            if (--r->Live <= 0)
            {
                if (r->System)
                    HOST_ArenaFree((void*)r->Lo);
                s_Retired.Remove(r);
            }
            return;
        }
        HOST_ArenaFree(p);
        return;
    }
    FreeBlock(UserPtrToMemBlock(p));
}

//------------------------------------------------------------------------------
// Statistics and inspection

s32 x_TotalMemory()
{
    s32 total = 0;
    for (x_MemLink* l = HeapHead.Next; l && l != &HeapTail; l = l->Next)
        total += ((x_MemBlock*)l)->RegionSize;
    return total;
}

s32 x_TotalMemoryFree()
{
    s32 total = 0;
    for (s32 c = 0; c < kNumClasses; c++)
        for (x_MemLink* l = FreeHead[c].Next; l && l != &FreeTail[c]; l = l->Next)
            total += ((x_MemBlock*)l)->RegionSize;
    return total;
}

s32 x_LargestBlockFree() { return (s32)MemIndex::LargestSize(); }

s32 x_TotalAllocatedBlocks() { return NumAllocs; }

s32 x_TotalFreedBlocks() { return NumFrees; }

x_MemBlock* x_GetMemBlockHead() { return GlobalHead; }

void x_GetHeapBounds(void*& low, void*& high)
{
    low              = GlobalHead;
    high             = nullptr;
    x_MemBlock* last = GlobalHead;
    while (last && last->AddrNext)
        last = last->AddrNext;
    if (last)
        high = (u8*)last + last->RegionSize;
}

u32 x_GetHeapNextSequenceCount() { return 0; }

namespace
{
xbool StepFrom(x_MemBlock* b, void*& address, int& size, unsigned int& sequence)
{
    while (b && b->FreeFlag)
        b = b->AddrNext;
    if (!b)
    {
        address  = nullptr;
        size     = 0;
        sequence = 0;
        return 0;
    }
    address  = (u8*)b + kHeaderBytes;
    size     = b->RegionSize;
    sequence = 0xFFFFFFFFu;
    return 1;
}
} // namespace

xbool x_MemStep_FirstAlloc(void*& address, int& size, unsigned int& sequence)
{
    return StepFrom(GlobalHead, address, size, sequence);
}

xbool x_MemStep_NextAlloc(const void* previous, void*& address, int& size, unsigned int& sequence)
{
    return StepFrom(previous ? UserPtrToMemBlock(previous)->AddrNext : nullptr, address, size, sequence);
}

void x_GetHeapState(x_HeapState& s)
{
    s.HighMemHead          = HighMemHead;
    s.LowMemTail           = LowMemTail;
    s.NumAllocs            = NumAllocs;
    s.NumFrees             = NumFrees;
    s.TinyBlockOverflows   = TinyBlockOverflows;
    s.SmallBlockOverflows  = SmallBlockOverflows;
    s.MediumBlockOverflows = MediumBlockOverflows;
    s.LargeBlockOverflows  = LargeBlockOverflows;
    s.NDonations           = NDonations;
    s.SysBlocksInUse       = 0;
    for (s32 i = 0; i < kNumSysSlots; i++)
        s.SysBlocksInUse += SysMemPtr[i] != nullptr;
    s.AllowGrowth = AllowGrowth;
}

//------------------------------------------------------------------------------
// Heap table

void x_DumpHeapInfo(const char* fileName, int)
{
    s_DumpFile = fileName ? _STDIO_Open(fileName, "wt") : nullptr;
    if (MemoryHandlers.HeapDump)
        MemoryHandlers.HeapDump(PrintDumpInfo);

    static const char kDashes93[] = "--------------------------------------------------"
                                    "-------------------------------------------\n";
    static const char kDashes94[] = "--------------------------------------------------"
                                    "--------------------------------------------\n";
    static_assert(sizeof(kDashes93) == 95 && sizeof(kDashes94) == 96, "dash lines");

    PrintDumpInfo("\n");
    PrintDumpInfo("H: HighMem B: Break   F: Front waste   R: Rear waste   HI: Heap Index\n");
    PrintDumpInfo(kDashes93);
    PrintDumpInfo("\n");
    PrintDumpInfo(fs("Total Allocated Memory : %d \n", x_TotalMemory()));
    PrintDumpInfo(fs("Total Free Memory      : %d \n", x_TotalMemoryFree()));
    PrintDumpInfo(fs("Largest Free Memory      : %d \n", x_LargestBlockFree()));
    PrintDumpInfo("\n");
    PrintDumpInfo("                       /----------------------------------\\\n");
    PrintDumpInfo("                       |       BLOCKS IN GLOBAL HEAP      |\n");
    PrintDumpInfo(kDashes94);
    PrintDumpInfo("HBFR |  Address   |  BSize  |  USize  |  State   | HI | SeqNum | LNum | FileName\n");
    PrintDumpInfo(kDashes94);

    long wasted  = 0;
    u8*  prevEnd = nullptr;
    for (x_MemBlock* b = GlobalHead; b; b = b->AddrNext)
    {
        char flags[8];
        flags[0] = b->TopFlag && !b->FreeFlag ? 'H' : '.';
        flags[1] = b == GlobalHead || b->RegionStart != prevEnd ? 'B' : '.';
        if (b->FreeFlag)
        {
            flags[2] = '.';
            flags[3] = '.';
        }
        else
        {
            u8* usedEnd = (u8*)b + kHeaderBytes + RoundUp((u32)b->RequestedSize, 16);
            flags[2]    = b->RegionStart != (u8*)b ? 'F' : '.';
            flags[3]    = RegionEnd(b) != usedEnd ? 'R' : '.';
            wasted += b->RegionSize - b->RequestedSize;
        }
        flags[4] = 0;
        PrintDumpInfo(
            fs("%s | 0x%8.8X | %7d | %7d |", flags, b->RegionStart.Address(), b->RegionSize, b->RequestedSize));
        if (b->FreeFlag)
            PrintDumpInfo(fs(" FFFFFFFF | %2d |", CompFreeHash(b->RegionSize)));
        else
            PrintDumpInfo(fs(" AAAAAAAA | %2d |", b->TopFlag));
        PrintDumpInfo("\n");
        prevEnd = RegionEnd(b);
    }

    PrintDumpInfo(kDashes93);
    PrintDumpInfo(fs("\nTotal wasted space = %ld bytes\n", wasted));
    PrintDumpInfo(fs("HighMemHead = %lu\n", (unsigned long)HighMemHead));
    PrintDumpInfo(fs("LowMemTail  = %lu\n", (unsigned long)LowMemTail));
    PrintDumpInfo(fs("Total tiny   block alloc overflows (did not get accelerated) = %ld\n", (long)TinyBlockOverflows));
    PrintDumpInfo(
        fs("Total small  block alloc overflows (did not get accelerated) = %ld\n", (long)SmallBlockOverflows));
    PrintDumpInfo(
        fs("Total medium block alloc overflows (did not get accelerated) = %ld\n", (long)MediumBlockOverflows));
    PrintDumpInfo(
        fs("Total large  block alloc overflows (did not get accelerated) = %ld\n", (long)LargeBlockOverflows));
    const char* names[4] = {"tiny  ", "small ", "medium", "large "};
    for (s32 i = 0; i < 4; i++)
        PrintDumpInfo(
            fs("Current %s blocks allocated = %ld\n\n", names[i], (long)(*s_Pools[i] ? (*s_Pools[i])->InUse() : 0)));

    if (s_DumpFile)
        _STDIO_Close(s_DumpFile);
    s_DumpFile = nullptr;
}

void x_DumpHeapInfo2()
{
    x_DumpHeapInfo("HeapDump.txt", 0);
    x_ProcessHeapDumpFunctions();
}

//------------------------------------------------------------------------------
// Global new and delete: nothing but the jump through MemoryHandlers, so that
// replacing a slot redirects every new or delete of the program. They live in
// this file so that every program that starts the heap links them, ahead of
// any other definition a runtime library might offer.

#ifndef CORVANE_RUNTIME_NEW
void* operator new(std::size_t size) { return MemoryHandlers.Allocate(size); }
void* operator new[](std::size_t size) { return MemoryHandlers.Allocate(size); }
void  operator delete(void* p) noexcept { MemoryHandlers.Free(p); }
void  operator delete[](void* p) noexcept { MemoryHandlers.Free(p); }

// The other forms the compiler and the standard library call.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return MemoryHandlers.Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return MemoryHandlers.Allocate(size); }
void  operator delete(void* p, std::size_t) noexcept { MemoryHandlers.Free(p); }
void  operator delete[](void* p, std::size_t) noexcept { MemoryHandlers.Free(p); }
void  operator delete(void* p, const std::nothrow_t&) noexcept { MemoryHandlers.Free(p); }
void  operator delete[](void* p, const std::nothrow_t&) noexcept { MemoryHandlers.Free(p); }
#endif
