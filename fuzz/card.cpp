// A memory card folder's ".card" file from untrusted bytes: the card reads as
// some type, size and format marker, its free space stays within its size,
// and what it reads writes back and reads the same.
#include "FuzzFolder.h"
#include "host/machine/memcard_card.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 12)
        return 0;
    static const host::string s_Card = (FuzzFolder() + "/card").c_str();
    static const bool         s_Made = mkdir(s_Card.c_str(), 0700) == 0;
    if (!s_Made)
        std::abort();
    FILE* f = std::fopen((s_Card + "/.card").c_str(), "wb");
    if (!f)
        std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    const McCardInfo info = McCardReadInfo(s_Card);
    const int        free = McCardFreeClusters(s_Card, info);
    if (info.clusters < 0 || free < 0 || free > info.clusters)
        std::abort();
    if (!McCardWriteInfo(s_Card, info))
        std::abort();
    const McCardInfo again = McCardReadInfo(s_Card);
    if (again.type != info.type || again.clusters != info.clusters || again.formatted != info.formatted)
        std::abort();
    return 0;
}
