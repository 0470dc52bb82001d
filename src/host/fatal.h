// The one way the host and the engine stop on a broken invariant (a table or
// list that would overflow, a chain that cannot be walked): print the reason
// and abort, rather than write past the end of anything.
#pragma once

[[noreturn]] void HOST_Fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
