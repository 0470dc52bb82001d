// Stored images from untrusted bytes: the checked loader must refuse any
// image whose sizes, mip table or palette do not fit, and every pixel of an
// accepted one must read, copy and build mips inside its buffers.
#include "base/x_bitmap.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    // The loader works in place, as on a file buffer.
    std::vector<uint8_t> file(data, data + size);
    x_bitmap             b;
    if (!b.Load(file.data(), (s32)file.size()))
        return 0;
    long pixels = 0;
    for (s32 l = 0; l <= b.m_NMips; l++)
        pixels += (long)b.GetLevelWidth(l) * b.GetLevelHeight(l);
    if (pixels <= 1 << 18)
    {
        for (s32 l = 0; l <= b.m_NMips; l++)
        {
            x_bitmap::SetPixelFormat(b, b, 0, 0, (s8)l);
            color c;
            for (s32 y = 0; y < b.GetLevelHeight(l); y++)
                for (s32 x = 0; x < b.GetLevelWidth(l); x++)
                    x_bitmap::GetPixelColor(c, x, y, l);
            if (x_bitmap::s_Format[(s32)b.m_Format][x_bitmap::FMT_COL_PALETTED])
                for (s32 i = 0; i <= b.m_ClutCountMinus1; i++)
                    x_bitmap::GetClutColor(c, i);
        }
        x_bitmap copy(b);
        copy.BuildMips(4);
    }
    b.Reset(); // the buffer owns the pixels
    return 0;
}
