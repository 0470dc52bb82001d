// Visibility sets from untrusted bytes: the node reader must refuse deep
// nesting and long "BITS" chunks before it recurses or allocates, and never
// read outside the image.
#include "lib/PvsWriter.h"
#include "render/Visibility.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    CVisibility set;
    set.LoadImage("fuzz.pvsx", data, (int)size);
    std::string dump;
    TOOLS_DumpPvs(set, dump);
    set.DrawPVSStats();
    return 0;
}
