// The particle program over untrusted data memory: any command list, packet
// records and resident state (grid, matrices, planes left by whatever ran
// before) runs to its end without leaving data memory, and its kicks reach
// the GIF as whatever packets the output buffers hold.
#include "host/vif.h"
#include "host/vu.h"
#include "ps2render/vu1/VuParticleCode.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
class PartDropSink : public HostGifSink
{
public:
    void WriteReg(u32, u64) override {}
    void WriteImage(const void*, u32) override {}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static PartDropSink sink;
    if (size < 1)
        return 0;
    HostVu1& vu = HOST_Vu1();
    std::memset(vu.data, 0, sizeof(vu.data));
    // The first byte picks the input half. The next bytes are the state a
    // run finds resident (GIF tag template, planes, flags, both matrices and
    // the grid's size), whatever left it there; the rest is data memory from
    // the input half on, wrapping round.
    const u32    top      = (data[0] & 1) ? PART_MEM_INPUT + PART_MEM_INPUT_HALF : PART_MEM_INPUT;
    const size_t resident = (PART_MEM_GRID_PARAMS + 1) * 16;
    size_t       at       = 1;
    for (size_t i = 0; i < resident && at < size; ++i)
        vu.data[i] = data[at++];
    for (size_t i = 0; at < size && i < sizeof(vu.data); ++i)
        vu.data[(top * 16 + i) % sizeof(vu.data)] = data[at++];
    HOST_GifSetSink(&sink);
    HostVuRun run{0, top, 0, 0xFFFFFFFF};
    VU1_RunParticleCode(run);
    HOST_GifSetSink(nullptr);
    return 0;
}
