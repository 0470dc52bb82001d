/*
 * Fills, searches and compares raw bytes; fill and compare go a word at a time where 4-byte
 * alignment allows and finish bytewise.
 */
#include "base/x_memfuncs.h"

namespace
{
// Word access to byte buffers without breaking the aliasing rules.
typedef u32 __attribute__((__may_alias__)) Word;

inline uintptr_t Addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }
} // namespace

void* x_memset(void* d, int ch, int n)
{
    u8* p = static_cast<u8*>(d);
    u8  b = static_cast<u8>(ch);
    // Stops early if n runs out before p is aligned.
    while (n > 0 && (Addr(p) & 3))
    {
        *p++ = b;
        --n;
    }
    // Multiplying repeats the byte in all four positions: 0xAB becomes 0xABABABAB.
    u32 w = b * 0x01010101u;
    for (; n >= 4; n -= 4, p += 4)
    {
        *reinterpret_cast<Word*>(p) = w;
    }
    while (n-- > 0)
    {
        *p++ = b;
    }
    return d;
}

void* x_memchr(void* p, int ch, int n)
{
    u8* b = static_cast<u8*>(p);
    u8  c = static_cast<u8>(ch);
    for (; n > 0; --n, ++b)
    {
        if (*b == c)
        {
            return b;
        }
    }
    return nullptr;
}

int x_memcmp(const void* a, const void* b, int n)
{
    const u8* pa = static_cast<const u8*>(a);
    const u8* pb = static_cast<const u8*>(b);
    // ORing the addresses tests both at once; one misaligned pointer sends the whole range to the
    // byte loop.
    if (((Addr(pa) | Addr(pb)) & 3) == 0)
    {
        // Equal words are skipped; a differing word is settled byte by byte.
        while (n >= 4 && *reinterpret_cast<const Word*>(pa) == *reinterpret_cast<const Word*>(pb))
        {
            pa += 4;
            pb += 4;
            n -= 4;
        }
    }
    // The first differing byte decides: little-endian words would rank 01 00 00 02 above 02 00 00
    // 01.
    for (; n > 0; --n, ++pa, ++pb)
    {
        if (*pa != *pb)
        {
            return *pa < *pb ? -1 : 1;
        }
    }
    return 0;
}
