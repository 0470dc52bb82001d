#include "base/x_memfuncs.h"

namespace
{
// Word access to byte buffers without breaking the aliasing rules.
typedef u32 __attribute__((__may_alias__)) Word;
// Unaligned word access: used when source and destination can never both be
// aligned; the bytes moved are the same as a byte-by-byte copy.
typedef u32 __attribute__((__may_alias__, __aligned__(1))) LooseWord;

inline uintptr_t Addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Each word is read whole before it is written, so overlapping ranges copy
// correctly in the direction chosen by x_memmove.
void CopyForward(u8* d, const u8* s, int n)
{
    if (((Addr(d) ^ Addr(s)) & 3) == 0)
    {
        while (n > 0 && (Addr(d) & 3))
        {
            *d++ = *s++;
            --n;
        }
        while (n >= 4)
        {
            *reinterpret_cast<Word*>(d) = *reinterpret_cast<const Word*>(s);
            d += 4;
            s += 4;
            n -= 4;
        }
    }
    else
    {
        while (n >= 4)
        {
            u32 w                            = *reinterpret_cast<const LooseWord*>(s);
            *reinterpret_cast<LooseWord*>(d) = w;
            d += 4;
            s += 4;
            n -= 4;
        }
    }
    while (n-- > 0)
    {
        *d++ = *s++;
    }
}

void CopyBackward(u8* d, const u8* s, int n)
{
    d += n;
    s += n;
    if (((Addr(d) ^ Addr(s)) & 3) == 0)
    {
        while (n > 0 && (Addr(d) & 3))
        {
            *--d = *--s;
            --n;
        }
        while (n >= 4)
        {
            d -= 4;
            s -= 4;
            *reinterpret_cast<Word*>(d) = *reinterpret_cast<const Word*>(s);
            n -= 4;
        }
    }
    else
    {
        while (n >= 4)
        {
            d -= 4;
            s -= 4;
            u32 w                            = *reinterpret_cast<const LooseWord*>(s);
            *reinterpret_cast<LooseWord*>(d) = w;
            n -= 4;
        }
    }
    while (n-- > 0)
    {
        *--d = *--s;
    }
}
} // namespace

void* x_memcpy(void* d, const void* s, int n)
{
    if (n <= 0)
    {
        return d;
    }
    if (((Addr(d) | Addr(s) | static_cast<u32>(n)) & 3) != 0)
    {
        return x_memmove(d, s, n);
    }
    Word*       wd = static_cast<Word*>(d);
    const Word* ws = static_cast<const Word*>(s);
    for (; n >= 32; n -= 32, wd += 8, ws += 8)
    {
        Word a = ws[0], b = ws[1], c = ws[2], e = ws[3];
        Word f = ws[4], g = ws[5], h = ws[6], i = ws[7];
        wd[0] = a;
        wd[1] = b;
        wd[2] = c;
        wd[3] = e;
        wd[4] = f;
        wd[5] = g;
        wd[6] = h;
        wd[7] = i;
    }
    for (; n > 0; n -= 4)
    {
        *wd++ = *ws++;
    }
    return d;
}

void* x_memmove(void* d, const void* s, int n)
{
    if (n <= 0 || d == s)
    {
        return d;
    }
    if (Addr(s) > Addr(d))
    {
        CopyForward(static_cast<u8*>(d), static_cast<const u8*>(s), n);
    }
    else
    {
        CopyBackward(static_cast<u8*>(d), static_cast<const u8*>(s), n);
    }
    return d;
}

void* x_memset(void* d, int ch, int n)
{
    u8* p = static_cast<u8*>(d);
    u8  b = static_cast<u8>(ch);
    while (n > 0 && (Addr(p) & 3))
    {
        *p++ = b;
        --n;
    }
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
    for (; n > 0; --n, ++pa, ++pb)
    {
        if (*pa != *pb)
        {
            return *pa < *pb ? -1 : 1;
        }
    }
    return 0;
}
