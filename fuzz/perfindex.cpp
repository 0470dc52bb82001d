// Performance group index files from untrusted bytes: names and file names
// pair up, each group loads or is dropped with a warning, and lookups stay
// inside the list.
#include "FuzzDataFile.h"
#include "game/cinema/PerformanceGroups.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    MemoryFiles files;
    FuzzAddDataFile(files, "perf.txt", data, size);
    CPerformanceGroups groups;
    const int          count = groups.LoadIndex("perf.txt");
    for (int i = -1; i <= count; ++i)
    {
        groups.LoadGroup(i);
        (void)groups.Group(i);
        (void)groups.IsActive(i);
    }
    (void)groups.FindFileName("a");
    groups.Clear();
    return 0;
}
