// What the drawing threads read of the machine's load: the processors'
// time from /proc/stat, counted over the processors the process may run on.
#pragma once

#include <sched.h>

namespace gs
{

// Clock ticks from /proc/stat's "cpu" lines, fed one line at a time.
struct ProcessorTicks
{
    unsigned long long busy = 0, nice = 0;           // the set's processors
    unsigned long long totalBusy = 0, totalNice = 0; // the machine's line
    bool               any = false, total = false;

    // Adds a line; false once past the processors' lines.
    bool Add(const char* line, const cpu_set_t& set);
    // Busy ticks (user, system, interrupts, steal) and busy or niced ticks of
    // the set's processors, or the machine's when no line named one of them;
    // false when no line was read.
    bool Get(unsigned long long& busyTicks, unsigned long long& allTicks) const;
};

} // namespace gs
