// Memory functions: move whole 32-bit words where alignment allows. A
// negative count is taken as 0.
#pragma once

#include "base/x_types.h"

// Not overlap-safe when d, s and n are all multiples of 4; otherwise it hands
// over to x_memmove.
void* x_memcpy(void* d, const void* s, int n);
void* x_memmove(void* d, const void* s, int n);
void* x_memset(void* d, int ch, int n);
void* x_memchr(void* p, int ch, int n);
// Unsigned bytes; returns -1, 0 or 1.
int x_memcmp(const void* a, const void* b, int n);
