// Chunked files from untrusted bytes: opening, walking every node with the
// reader's own seeks and reading each chunk must stay inside the image.
#include "base/Iff.h"

#include "lib/IffWriter.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    Iff iff;
    if (!iff.open("fuzz", data, (int)size))
        return 0;
    std::string dump, error;
    TOOLS_DumpIff(iff, dump, error);
    iff.fileLength();
    // Searches by the tags the image itself uses.
    for (int i = 0; i < iff.GetNodeCount() && i < 64; ++i)
    {
        const char* tag = Iff::u32ToString(iff.GetNode(i)->tag);
        std::string t(tag);
        if (iff.seekForm(t.c_str(), 0))
        {
            iff.seekChunk(t.c_str(), 0);
            char buf[16];
            iff.readMisc(buf, (int)sizeof(buf));
            iff.exitForm();
        }
        else if (iff.seekChunk(t.c_str(), 0))
        {
            int v;
            iff.readMisc(v);
            iff.exitChunk();
        }
    }
    return 0;
}
