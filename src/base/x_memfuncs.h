// Memory functions. A negative count is taken as 0.
#pragma once

#include "base/x_types.h"

#include <cstring>

// The C library's copies are the platform's fastest (vector moves chosen
// for the processor at load time). x_memcpy goes through memmove: its
// callers could always hand it overlapping ranges wherever alignment sent
// it to x_memmove, and the library's two copies are one routine here.
// Inline, so that a call costs no more than the library's own. No count,
// no call: the pointers may then be null.
inline void* x_memcpy(void* d, const void* s, int n) { return n > 0 ? std::memmove(d, s, (size_t)n) : d; }
inline void* x_memmove(void* d, const void* s, int n) { return n > 0 ? std::memmove(d, s, (size_t)n) : d; }
void*        x_memset(void* d, int ch, int n);
void*        x_memchr(void* p, int ch, int n);
// Unsigned bytes; returns -1, 0 or 1.
int x_memcmp(const void* a, const void* b, int n);
