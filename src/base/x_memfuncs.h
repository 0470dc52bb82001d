// Memory functions. A negative count is taken as 0.
#pragma once

#include "base/x_types.h"

#include <cstring>

// The C library's move is the platform's fastest copy (vector moves chosen
// for the processor at load time), so both copies are it and both take
// overlapping ranges. Inline, so that a call costs no more than the
// library's own.
inline void* x_memcpy(void* d, const void* s, int n) { return n > 0 ? std::memmove(d, s, (size_t)n) : d; }
inline void* x_memmove(void* d, const void* s, int n) { return n > 0 ? std::memmove(d, s, (size_t)n) : d; }
void*        x_memset(void* d, int ch, int n);
void*        x_memchr(void* p, int ch, int n);
// Unsigned bytes; returns -1, 0 or 1.
int x_memcmp(const void* a, const void* b, int n);
