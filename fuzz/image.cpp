// Stored images from untrusted bytes: the checked loader must refuse any
// image whose sizes, mip table or palette do not fit, and every pixel of an
// accepted one must read, copy, build mips and upload inside its buffers.
#include "base/x_bitmap.h"
#include "engine/gfx/PS2_VRAM.h"
#include "host/dma.h"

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
    // Registered and activated, its upload chain reads only inside the file.
    static bool reset = (HOST_DmaResetAll(), VRAM_Init(), true);
    (void)reset;
    VRAM_Register(b);
    if (VRAM_IsActivatable(b))
    {
        // DMA reads the chain by engine address.
        _sceDmaTag(&chain)[2] = HOST_ArenaStatic<_sceDmaTag[2]>();
        chain[0]              = {};
        chain[1]              = {};
        chain[0].id           = DMA_TAG_CALL;
        chain[0].addr         = VRAM_GetSlotRecord(b.m_VRAMID, 0);
        chain[1].id           = DMA_TAG_END;
        sceDmaSend(sceDmaGetChan(SCE_DMA_VIF1), chain);
    }
    VRAM_UnRegister(b);
    b.Reset(); // the buffer owns the pixels
    return 0;
}
