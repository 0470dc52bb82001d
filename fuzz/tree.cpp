// Tree-file archives from untrusted bytes, read as an image and through the
// tree-file manager as a file: lookups and reads must stay inside.
#include "FuzzFolder.h"
#include "base/x_stdio.h"
#include "data/TreeFile.h"
#include "data/TreeFileManager.h"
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
    CTreeFile image(data, (u32)size);
    for (int i = 0; i < image.GetNumFiles(); ++i)
    {
        const CFileEntry& e   = image.GetEntry(i);
        const u8*         p   = (const u8*)image.GetFileData(i);
        volatile u8       sum = 0;
        for (u32 k = 0; k < e.m_Length; k += 64)
            sum = sum + p[k];
        image.FindFileByHash(e.m_NameHash);
    }

    const std::string path = FuzzFolder() + "/f.tre";
    FILE*             f    = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    {
        CTreeFileManager manager;
        manager.MountTree("f.tre", false, 64);
        // The archive itself read through the manager, from the middle.
        unsigned int* h = _STDIO_Open("f.tre", "rb");
        if (h)
        {
            unsigned char buf[128];
            _STDIO_Seek(h, (int)(size / 2), 0);
            _STDIO_Read(h, buf, sizeof(buf));
            _STDIO_Close(h);
        }
        manager.UnmountAll();
    }
    return 0;
}
