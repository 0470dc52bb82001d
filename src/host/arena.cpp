// The engine's arena: reservation, commit-on-use and a small allocator.
//
// Blocks below 64 KiB come from power-of-two size classes kept on free lists;
// larger ones are page spans, each followed by an unmapped page, kept on a
// first-fit list and split when reused. Each block has a 16-byte header in
// front of it.

#include "host/arena.h"

#include "host/allocator.h"
#include "host/fatal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#define ARENA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ARENA_ASAN 1
#endif
#endif
#ifdef ARENA_ASAN
#include <sanitizer/asan_interface.h>
#define ARENA_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define ARENA_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define ARENA_POISON(p, n) ((void)(p), (void)(n))
#define ARENA_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace host
{
std::uintptr_t g_ArenaBase = 0;
}

namespace
{
constexpr std::uint64_t kArenaBytes  = std::uint64_t(1) << 32;
constexpr std::uint32_t kFirst       = 64 * 1024;   // addresses below stay null
constexpr std::uint32_t kLimit       = 0xFFFF0000u; // the last 64 KiB stay unmapped too
constexpr std::uint32_t kPage        = 4096;
constexpr std::uint32_t kCommitChunk = 1 << 20;
constexpr std::uint32_t kHeader      = 16;
constexpr std::uint32_t kMagic       = 0xA7E4A11Cu;
constexpr std::uint32_t kFreeMagic   = 0xA7E4F7EEu;
constexpr int           kMinClass    = 5;  // 32-byte blocks, header included
constexpr int           kMaxClass    = 16; // 64 KiB: larger go to spans
constexpr std::uint32_t kSpanMinimum = 1u << kMaxClass;

// In front of every block.
struct Header
{
    std::uint32_t start; // first byte of the block (header of an aligned block may sit later)
    std::uint32_t bytes; // the block's size: a class size or a span's pages
    std::uint32_t kind;  // size class, or 0 for a span
    std::uint32_t magic;
};
static_assert(sizeof(Header) == kHeader);

struct FreeSpan
{
    std::uint32_t start;
    std::uint32_t bytes;
};

std::mutex    s_Lock;
std::uint32_t s_Top       = kFirst; // next unused address
std::uint32_t s_Committed = kFirst; // committed up to here
std::uint32_t s_FreeClass[kMaxClass + 1];
// Never destroyed: blocks may be freed during static destruction.
host::vector<FreeSpan>& FreeSpans()
{
    static host::vector<FreeSpan>* spans = HOST_New<host::vector<FreeSpan>>();
    return *spans;
}

std::uint8_t* At(std::uint32_t a) { return reinterpret_cast<std::uint8_t*>(host::g_ArenaBase | a); }

std::uint32_t RoundUp(std::uint32_t v, std::uint32_t a) { return (v + a - 1) & ~(a - 1); }

void Commit(std::uint32_t end)
{
    if (end <= s_Committed)
        return;
    std::uint32_t to = (std::uint64_t)RoundUp(end, kCommitChunk) > kLimit ? kLimit : RoundUp(end, kCommitChunk);
    if (mprotect(At(s_Committed), to - s_Committed, PROT_READ | PROT_WRITE) != 0)
        HOST_Fatal("arena: cannot commit %u bytes at 0x%08X", to - s_Committed, s_Committed);
    ARENA_POISON(At(s_Committed), to - s_Committed);
    s_Committed = to;
}

// Fresh address space from the top: [result, result + bytes).
std::uint32_t Bump(std::uint32_t bytes, std::uint32_t align)
{
    std::uint64_t at  = ((std::uint64_t)s_Top + align - 1) & ~(std::uint64_t)(align - 1);
    std::uint64_t end = at + bytes;
    if (end > kLimit)
        HOST_Fatal("arena: out of address space for %u bytes", bytes);
    Commit((std::uint32_t)end);
    s_Top = (std::uint32_t)end;
    return (std::uint32_t)at;
}

void* Hand(std::uint32_t block, std::uint32_t blockBytes, std::uint32_t kind, std::size_t bytes, std::size_t align)
{
    std::uint32_t user = RoundUp(block + kHeader, (std::uint32_t)align);
    ARENA_UNPOISON(At(user - kHeader), kHeader);
    Header h{block, blockBytes, kind, kMagic};
    std::memcpy(At(user - kHeader), &h, kHeader);
    ARENA_POISON(At(user - kHeader), kHeader);
    ARENA_UNPOISON(At(user), bytes);
    return At(user);
}

void* AllocSpan(std::size_t bytes, std::size_t align)
{
    std::uint64_t need64 = ((std::uint64_t)bytes + kHeader + align - 1 + kPage - 1) & ~(std::uint64_t)(kPage - 1);
    if (need64 >= kLimit)
        HOST_Fatal("arena: out of address space for %llu bytes", (unsigned long long)bytes);
    std::uint32_t need = (std::uint32_t)need64;
    // First fit among freed spans; the rest of a larger one stays free, with
    // an unmapped page between the two.
    host::vector<FreeSpan>& spans = FreeSpans();
    for (std::size_t i = 0; i < spans.size(); i++)
    {
        FreeSpan f = spans[i];
        if (f.bytes < need)
            continue;
        if (f.bytes >= need + kPage + kSpanMinimum)
        {
            if (mprotect(At(f.start + need), kPage, PROT_NONE) != 0)
                HOST_Fatal("arena: cannot split a span at 0x%08X", f.start);
            spans[i] = {f.start + need + kPage, f.bytes - need - kPage};
            f.bytes  = need;
        }
        else
            spans.erase(spans.begin() + (std::ptrdiff_t)i);
        return Hand(f.start, f.bytes, 0, bytes, align);
    }
    std::uint32_t at = Bump(need + kPage, kPage);
    if (mprotect(At(at + need), kPage, PROT_NONE) != 0)
        HOST_Fatal("arena: cannot place a guard page at 0x%08X", at + need);
    return Hand(at, need, 0, bytes, align);
}
} // namespace

namespace host
{
std::uintptr_t ArenaReserve()
{
    std::lock_guard<std::mutex> lock(s_Lock);
    if (g_ArenaBase)
        return g_ArenaBase;
    // Twice the size, so that an aligned 4 GiB lies inside; the rest goes back.
    void* p = mmap(nullptr, 2 * kArenaBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED)
    {
        std::fprintf(stderr, "corvane: cannot reserve the engine's 4 GiB address space\n");
        std::exit(1);
    }
    std::uintptr_t raw  = reinterpret_cast<std::uintptr_t>(p);
    std::uintptr_t base = (raw + kArenaBytes - 1) & ~(std::uintptr_t)(kArenaBytes - 1);
    if (base > raw)
        munmap(p, base - raw);
    if (raw + 2 * kArenaBytes > base + kArenaBytes)
        munmap(reinterpret_cast<void*>(base + kArenaBytes), raw + 2 * kArenaBytes - base - kArenaBytes);
    g_ArenaBase = base;
    return base;
}

void ArenaOutside(const void* p)
{
    HOST_Fatal("address %p lies outside the engine's address space and cannot be stored in 32 bits", p);
}
} // namespace host

void* HOST_ArenaAlloc(std::size_t bytes, std::size_t align)
{
    HOST_ArenaBase();
    if (align < 16)
        align = 16;
    if (align & (align - 1))
        HOST_Fatal("arena: alignment %zu is not a power of two", align);
    std::lock_guard<std::mutex> lock(s_Lock);
    std::uint64_t               whole = (std::uint64_t)bytes + kHeader + (align > 16 ? align - 16 : 0);
    if (whole >= kSpanMinimum || align >= kPage)
        return AllocSpan(bytes, align);
    int c = kMinClass;
    while ((std::uint64_t(1) << c) < whole)
        c++;
    std::uint32_t size  = 1u << c;
    std::uint32_t block = s_FreeClass[c];
    if (block)
    {
        ARENA_UNPOISON(At(block), 4);
        std::memcpy(&s_FreeClass[c], At(block), 4);
    }
    else
        block = Bump(size, 16);
    return Hand(block, size, (std::uint32_t)c, bytes, align);
}

void HOST_ArenaFree(void* p)
{
    if (!p)
        return;
    if (!HOST_InArena(p))
        HOST_Fatal("arena: free of %p, which lies outside the arena", p);
    std::lock_guard<std::mutex> lock(s_Lock);
    std::uint8_t*               u = static_cast<std::uint8_t*>(p);
    Header                      h;
    ARENA_UNPOISON(u - kHeader, kHeader);
    std::memcpy(&h, u - kHeader, kHeader);
    if (h.magic != kMagic)
        HOST_Fatal("arena: free of %p, which is not a live arena block", p);
    h.magic = kFreeMagic;
    std::memcpy(u - kHeader, &h, kHeader);
    if (h.kind)
    {
        ARENA_UNPOISON(At(h.start), 4);
        std::memcpy(At(h.start), &s_FreeClass[h.kind], 4);
        s_FreeClass[h.kind] = h.start;
        ARENA_POISON(At(h.start), h.bytes);
        return;
    }
    // Give the pages back; they read as zeros when used again.
    madvise(At(h.start), h.bytes, MADV_DONTNEED);
    FreeSpans().push_back({h.start, h.bytes});
    ARENA_POISON(At(h.start), h.bytes);
}

void* HOST_ArenaZeroed(std::size_t bytes, std::size_t align)
{
    void* p = HOST_ArenaAlloc(bytes, align);
    std::memset(p, 0, bytes);
    return p;
}
