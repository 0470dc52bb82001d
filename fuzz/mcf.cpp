// Memory-card resource files from untrusted bytes: the card manager must
// reject what does not fit and copy only from inside the file.
#include "FuzzFolder.h"
#include "base/x_stdio.h"
#include "engine/io/PS2MemoryUnitManager.h"
#include "host/host.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    const std::string path = FuzzFolder() + "/f.mcf";
    FILE*             f    = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    PS2MemoryUnitManager manager;
    if (manager.Initialize("f.mcf"))
    {
        volatile int sum = 0;
        for (int t = 0; t < manager.NumSaveTypes(); ++t)
            for (int d = 0; d < manager.SaveType(t)->numDirs; ++d)
                sum = sum + manager.SaveType(t)->dirs[d][0] + manager.SavedGames(t)[d].exists;
        const PS2ConsoleIconData& icon = manager.IconData();
        for (int i = 0; i < icon.m_Size; i += 64)
            sum = sum + icon.m_pData[i];
    }
    return 0;
}
