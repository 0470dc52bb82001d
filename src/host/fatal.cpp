/*
 * Flushes pending standard output, then writes the formatted reason to stderr and aborts, so it
 * never returns.
 */
#include "host/fatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

void HOST_Fatal(const char* format, ...)
{
    std::fflush(stdout);
    std::fputs("FATAL: ", stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    std::abort();
}
