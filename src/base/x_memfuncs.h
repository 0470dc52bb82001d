// Memory functions. A negative count is taken as 0.
#pragma once

#include "base/x_types.h"

#include <cstring>

// Copies of up to 64 bytes stay inline: the call, not the copy, was most of
// their cost. Each loads both ends of its range before it stores either, so
// overlaps either way come out as memmove's. Longer ones go to the C
// library's memmove (vector moves chosen for the processor at load time);
// x_memcpy takes the same way: its callers could always hand it overlapping
// ranges wherever alignment sent it to x_memmove. No count, no copy: the
// pointers may then be null.
namespace x_mem
{
template <size_t N> struct Chunk
{
    unsigned char b[N];
};
// n in [N, 2N].
template <size_t N> inline void MoveEnds(unsigned char* d, const unsigned char* s, size_t n)
{
    Chunk<N> head, tail;
    std::memcpy(&head, s, N);
    std::memcpy(&tail, s + n - N, N);
    std::memcpy(d, &head, N);
    std::memcpy(d + n - N, &tail, N);
}
// n in [32, 64]: four 16-byte pieces, every one loaded before any is
// stored. A 32-byte piece went through the stack where the baseline has no
// 32-byte registers, which cost the 64-byte copy a sixth of its time.
inline void MoveEnds32(unsigned char* d, const unsigned char* s, size_t n)
{
    Chunk<16> a, b, c, e;
    std::memcpy(&a, s, 16);
    std::memcpy(&b, s + 16, 16);
    std::memcpy(&c, s + n - 32, 16);
    std::memcpy(&e, s + n - 16, 16);
    std::memcpy(d, &a, 16);
    std::memcpy(d + 16, &b, 16);
    std::memcpy(d + n - 32, &c, 16);
    std::memcpy(d + n - 16, &e, 16);
}
inline void* Move(void* d, const void* s, int n)
{
    if (n <= 0)
        return d;
    unsigned char*       dd = static_cast<unsigned char*>(d);
    const unsigned char* ss = static_cast<const unsigned char*>(s);
    const size_t         k  = static_cast<size_t>(n);
    if (k > 64)
        return std::memmove(d, s, k);
    if (k >= 32)
        MoveEnds32(dd, ss, k);
    else if (k >= 16)
        MoveEnds<16>(dd, ss, k);
    else if (k >= 8)
        MoveEnds<8>(dd, ss, k);
    else if (k >= 4)
        MoveEnds<4>(dd, ss, k);
    else
    {
        const unsigned char a = ss[0], b = ss[k / 2], c = ss[k - 1];
        dd[0]     = a;
        dd[k / 2] = b;
        dd[k - 1] = c;
    }
    return d;
}
} // namespace x_mem
inline void* x_memcpy(void* d, const void* s, int n) { return x_mem::Move(d, s, n); }
inline void* x_memmove(void* d, const void* s, int n) { return x_mem::Move(d, s, n); }
void*        x_memset(void* d, int ch, int n);
void*        x_memchr(void* p, int ch, int n);
// Unsigned bytes; returns -1, 0 or 1.
int x_memcmp(const void* a, const void* b, int n);
