// Text index files from untrusted bytes: every listed group is added once,
// lookups by name and identifier stay inside the list, and groups whose
// files are missing fail to load with a warning.
#include "FuzzDataFile.h"
#include "data/text/TextGroups.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    MemoryFiles files;
    FuzzAddDataFile(files, "TextIndex.txt", data, size);
    CTextGroups groups;
    groups.AddListedGroups("TextIndex.txt");
    groups.LoadAllGroups();
    for (size_t i = 0; i < groups.m_Groups.size() + 1; ++i)
    {
        (void)groups.Group(s16(i));
        (void)groups.Text(u32(i) << 16 | 1);
    }
    (void)groups.FindTextId("a", 1);
    groups.UnloadAllGroups();
    return 0;
}
