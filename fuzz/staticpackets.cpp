// Static mesh chunk packets from untrusted bytes: the writer's packets for a
// small mesh, their unpacked bodies (commands, index lists, vertices)
// overwritten by the input, fed through the host VIF1 to the transform
// microcode. Every program ends inside data memory and every kick within
// its output buffer, whatever the commands say.
#include "host/dma.h"
#include "host/vif.h"
#include "lib/GeomWriter.h"
#include "ps2render/TransformInfo.h"
#include "ps2render/vu1/Vu1Packets.h"
#include "ps2render/vu1/VuTransformCode.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
const TOOLS_StaticPackets& Packets()
{
    static const TOOLS_StaticPackets packets = []
    {
        TOOLS_DrawMesh mesh;
        std::string    error;
        TOOLS_ParseMaterialLibrary("newmtl A\n", mesh.materials, error);
        TOOLS_DrawGroup g;
        for (u32 q = 0; q < 12; ++q)
        {
            for (u32 k = 0; k < 4; ++k)
            {
                TOOLS_DrawVertex v;
                v.p[0] = float(q + (k & 1));
                v.p[1] = float(k >> 1);
                mesh.vertices.push_back(v);
            }
            g.indices.insert(g.indices.end(), {4 * q, 4 * q + 1, 4 * q + 2, 4 * q + 1, 4 * q + 3, 4 * q + 2});
        }
        mesh.groups.push_back(g);
        mesh.subspaces = {"all"};
        TOOLS_StaticPackets p;
        TOOLS_BuildStaticPackets(mesh, false, p);
        return p;
    }();
    return packets;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<VuQword> packet(Packets().buffer.size() / 16);
    std::memcpy(packet.data(), Packets().buffer.data(), packet.size() * 16);
    // Overwrite the bodies in order, leaving the VIF codes around them.
    size_t at = 0;
    for (size_t i = 0; i < packet.size() && at < size; ++i)
    {
        if ((packet[i].w & 0x7F000000u) != VIF_UNPACK_V4_32)
            continue;
        const size_t count = (packet[i].w >> 16) & 0xFF;
        u8*          body  = reinterpret_cast<u8*>(&packet[i + 1]);
        const size_t n     = std::min(count * 16, size - at);
        std::memcpy(body, data + at, n);
        at += n;
        i += count;
    }
    HOST_DmaResetAll();
    VU1_RegisterTransformCode();
    const u8* start = static_cast<const u8*>(VU1_TransformCodePacketStart());
    const u8* end   = static_cast<const u8*>(VU1_TransformCodePacketEnd());
    HOST_Vif1Feed(start, unsigned((end - start) / 16));
    VuQword boot[13];
    CPS2TransInfoManager::BuildBootPacket(boot);
    HOST_Vif1Feed(boot, 13);
    VU1_ResetTransformCodeStats();
    HOST_Vif1Feed(packet.data(), unsigned(packet.size()));
    if (VU1_TransformCodeStats().runs > packet.size())
        std::abort();
    HOST_DmaResetAll();
    return 0;
}
