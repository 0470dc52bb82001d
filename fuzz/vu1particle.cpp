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
    // The first byte picks the input half; the rest is data memory from that
    // half on, wrapping round into the resident state and the outputs.
    const u32 top = (data[0] & 1) ? PART_MEM_INPUT + PART_MEM_INPUT_HALF : PART_MEM_INPUT;
    size_t    n   = size - 1 < sizeof(vu.data) ? size - 1 : sizeof(vu.data);
    for (size_t i = 0; i < n; ++i)
        vu.data[(top * 16 + i) % sizeof(vu.data)] = data[1 + i];
    HOST_GifSetSink(&sink);
    HostVuRun run{0, top, 0, 0xFFFFFFFF};
    VU1_RunParticleCode(run);
    HOST_GifSetSink(nullptr);
    return 0;
}
