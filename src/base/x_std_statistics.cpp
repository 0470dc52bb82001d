/*
 * Defines the allocation counters, all starting at zero, and turns them into short text lines. The
 * two public printers read the counters as they stand, PrintFamily sums one family's plain and
 * _char figures, and PrintLine formats each line and calls the supplied function at once. They use
 * the function passed as the argument, not the one stored in x_std_private, and change no counter.
 */
#include "base/x_std_statistics.h"

#include <cinttypes>
#include <cstdio>

// Null until set_print_function stores something, so a reader of print_function must expect null.
x_std_print_function x_std_private::the_print_function = nullptr;

s64 x_std_statistics::calls_to_base_allocate        = 0;
s64 x_std_statistics::calls_to_base_deallocate      = 0;
s64 x_std_statistics::calls_to_base_allocate_char   = 0;
s64 x_std_statistics::calls_to_base_deallocate_char = 0;
s64 x_std_statistics::size_of_base_allocate         = 0;
s64 x_std_statistics::size_of_base_deallocate       = 0;
s64 x_std_statistics::size_of_base_allocate_char    = 0;
s64 x_std_statistics::size_of_base_deallocate_char  = 0;

s64 x_std_statistics::calls_to_all_allocate        = 0;
s64 x_std_statistics::calls_to_all_deallocate      = 0;
s64 x_std_statistics::calls_to_all_allocate_char   = 0;
s64 x_std_statistics::calls_to_all_deallocate_char = 0;
s64 x_std_statistics::size_of_all_allocate         = 0;
s64 x_std_statistics::size_of_all_deallocate       = 0;
s64 x_std_statistics::size_of_all_allocate_char    = 0;
s64 x_std_statistics::size_of_all_deallocate_char  = 0;

s64 x_std_statistics::size_of_all_fast_allocations   = 0;
s64 x_std_statistics::size_of_all_allocator_reserves = 0;

s64 x_std_statistics::calls_to_allocate_string   = 0;
s64 x_std_statistics::calls_to_deallocate_string = 0;
s64 x_std_statistics::size_of_allocate_string    = 0;
s64 x_std_statistics::size_of_deallocate_string  = 0;

namespace
{
// Expands to the 64-bit conversion of the platform in use and is joined to the neighbouring string
// literals.
#define I64 "%" PRId64

// format takes up to four values; those it does not mention are passed anyway and ignored by
// snprintf. A line is cut at 255 characters, and it lives in a local buffer, so print must copy
// what it wants to keep.
void PrintLine(x_std_print_function print, const char* format, s64 a, s64 b = 0, s64 c = 0, s64 d = 0)
{
    char line[256];
    std::snprintf(line, sizeof(line), format, a, b, c, d);
    print(line);
}

// The four lines of one allocator family.
void PrintFamily(x_std_print_function print, s64 allocate, s64 deallocate, s64 allocateChar, s64 deallocateChar,
                 s64 sizeAllocate, s64 sizeDeallocate, s64 sizeAllocateChar, s64 sizeDeallocateChar)
{
    PrintLine(print, "calls: " I64 "a()," I64 "d()," I64 "x_a()," I64 "x_d() c", allocate, deallocate, allocateChar,
              deallocateChar);
    PrintLine(print, "sizes: " I64 "a()," I64 "d()," I64 "x_a()," I64 "x_d() b", sizeAllocate, sizeDeallocate,
              sizeAllocateChar, sizeDeallocateChar);
    // With 10 plain and 2 _char allocations against 7 and 1 releases, the line ends in 12a-8d=4 c.
    s64 calls = allocate + allocateChar, freed = deallocate + deallocateChar;
    PrintLine(print, "net calls: " I64 "a-" I64 "d=" I64 " c", calls, freed, calls - freed);
    s64 size = sizeAllocate + sizeAllocateChar, freedSize = sizeDeallocate + sizeDeallocateChar;
    PrintLine(print, "net size: " I64 "a-" I64 "d=" I64 " b", size, freedSize, size - freedSize);
}
} // namespace

void x_std_statistics::print_allocator_statistics(x_std_print_function print)
{
    if (!print)
        return;
    print("-- x_std::allocator<> --");
    PrintFamily(print, calls_to_base_allocate, calls_to_base_deallocate, calls_to_base_allocate_char,
                calls_to_base_deallocate_char, size_of_base_allocate, size_of_base_deallocate,
                size_of_base_allocate_char, size_of_base_deallocate_char);
    print("-- all allocators --");
    PrintFamily(print, calls_to_all_allocate, calls_to_all_deallocate, calls_to_all_allocate_char,
                calls_to_all_deallocate_char, size_of_all_allocate, size_of_all_deallocate, size_of_all_allocate_char,
                size_of_all_deallocate_char);
    PrintLine(print, "fast: " I64 "c in reserve: " I64 " b", size_of_all_fast_allocations,
              size_of_all_allocator_reserves);
}

void x_std_statistics::print_string_statistics(x_std_print_function print)
{
    if (!print)
        return;
    PrintLine(print, "string all/deall: " I64 "c/" I64 "c " I64 "b/" I64 "b", calls_to_allocate_string,
              calls_to_deallocate_string, size_of_allocate_string, size_of_deallocate_string);
    // Releases are subtracted from allocations, for calls and for bytes; the counters are signed,
    // so a surplus of releases shows as a negative number.
    PrintLine(print, "string net : " I64 "c " I64 "b", net_string_allocations(), size_of_net_string_allocations());
}
