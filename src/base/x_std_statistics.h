// Counters of the x_std allocators and string allocations, printed as text
// lines for the profiling display, and the print function they keep.
#pragma once

#include "base/x_types.h"

// Called once per finished line, which carries no newline of its own. The text may be in a buffer
// that ends with the call, so the function must copy whatever it keeps.
typedef void (*x_std_print_function)(const char* line);

// Holds a single program-wide function pointer. x_std_statistics reaches it through the two
// accessors, so both classes see the same value; the pointer is stored unchecked and may be null.
class x_std_private
{
public:
    static void                 set_print_function(x_std_print_function print) { the_print_function = print; }
    static x_std_print_function print_function() { return the_print_function; }

private:
    static x_std_print_function the_print_function;
};

// Everything here is static and public: the counters can be changed directly from outside, and the
// queries work out their totals from them on each call, with nothing cached. The counters are
// plain integers without locking.
class x_std_statistics
{
public:
    static s64 calls_to_base_allocate;
    static s64 calls_to_base_deallocate;
    static s64 calls_to_base_allocate_char;
    static s64 calls_to_base_deallocate_char;
    static s64 size_of_base_allocate;
    static s64 size_of_base_deallocate;
    static s64 size_of_base_allocate_char;
    static s64 size_of_base_deallocate_char;

    static s64 calls_to_all_allocate;
    static s64 calls_to_all_deallocate;
    static s64 calls_to_all_allocate_char;
    static s64 calls_to_all_deallocate_char;
    static s64 size_of_all_allocate;
    static s64 size_of_all_deallocate;
    static s64 size_of_all_allocate_char;
    static s64 size_of_all_deallocate_char;

    static s64 size_of_all_fast_allocations;
    static s64 size_of_all_allocator_reserves;

    static s64 calls_to_allocate_string;
    static s64 calls_to_deallocate_string;
    static s64 size_of_allocate_string;
    static s64 size_of_deallocate_string;

    // The plain and _char counters are added, so an allocation must be counted in one of them, not
    // both.
    static s64 base_allocations() { return calls_to_base_allocate + calls_to_base_allocate_char; }
    static s64 base_deallocations() { return calls_to_base_deallocate + calls_to_base_deallocate_char; }
    static s64 size_of_base_allocations() { return size_of_base_allocate + size_of_base_allocate_char; }
    static s64 size_of_base_deallocations() { return size_of_base_deallocate + size_of_base_deallocate_char; }
    // Built from the two sums above: 12 allocations and 8 releases give 4 still outstanding.
    static s64 base_net_allocations() { return base_allocations() - base_deallocations(); }
    static s64 size_of_base_net_allocations() { return size_of_base_allocations() - size_of_base_deallocations(); }

    static s64 all_allocations() { return calls_to_all_allocate + calls_to_all_allocate_char; }
    static s64 all_deallocations() { return calls_to_all_deallocate + calls_to_all_deallocate_char; }
    static s64 size_of_all_allocations() { return size_of_all_allocate + size_of_all_allocate_char; }
    static s64 size_of_all_deallocations() { return size_of_all_deallocate + size_of_all_deallocate_char; }
    static s64 all_net_allocations() { return all_allocations() - all_deallocations(); }
    static s64 size_of_all_net_allocations() { return size_of_all_allocations() - size_of_all_deallocations(); }

    // Strings have no separate _char counters, so a single subtraction is enough.
    static s64 net_string_allocations() { return calls_to_allocate_string - calls_to_deallocate_string; }
    static s64 size_of_net_string_allocations() { return size_of_allocate_string - size_of_deallocate_string; }

    // Each line goes to print; a null print does nothing.
    static void print_allocator_statistics(x_std_print_function print);
    static void print_string_statistics(x_std_print_function print);

    // Only stores the pointer; the print functions above take theirs as a parameter and do not
    // consult it.
    static void set_print_function(x_std_print_function print) { x_std_private::set_print_function(print); }
    static x_std_print_function print_function() { return x_std_private::print_function(); }
};
