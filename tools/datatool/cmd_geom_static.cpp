// The static mesh part of "datatool geom dump": a version 4.0 mesh form read
// through the engine's resource, and with --packets every chunk's packet run
// through the host VU1 with the transform microcode.

#include "base/Iff.h"
#include "datatool/GeomStaticDump.h"
#include "host/dma.h"
#include "host/vif.h"
#include "ps2render/PS2Material.h"
#include "ps2render/PS2MaterialManager.h"
#include "ps2render/TransformInfo.h"
#include "ps2render/meshes/StaticMeshResource.h"
#include "ps2render/vu1/Vu1Packets.h"
#include "ps2render/vu1/VuTransformCode.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Prints a static mesh's textures, lists, chunks and alpha chunks, and on request runs chunk
// packets through the host VU1 to show what they draw. GeomDumpStatic loads the mesh and walks it.
// With packets on, StartMicrocode has to run before the first DumpPacket, because a chunk's packet
// relies on the microcode and boot data already being in place. DumpPacket first reads the
// commands out of the bytes, then feeds the same bytes to the VIF with a PrimCounter as the GIF
// sink. The VIF, the sink and the run statistics are shared state, so packets go through one at a
// time.
const char* CommandName(u32 code)
{
    switch (code)
    {
    case COMMAND_FINISHED:
        return "finished";
    case COMMAND_FRUSTUM_CHECK:
        return "frustum check";
    case COMMAND_DO_LIGHTING:
        return "lighting";
    case COMMAND_SHADOW_PROJ:
        return "shadow projection";
    case COMMAND_TRANSFORM:
        return "transform";
    case COMMAND_KICK:
        return "kick";
    case COMMAND_SHADOW_KICK:
        return "shadow kick";
    default:
        return "command";
    }
}

// Counts what reaches the GS: each PRIM starts a primitive.
class PrimCounter : public HostGifSink
{
public:
    struct Prim
    {
        u64 prim     = 0;
        u32 vertices = 0;
    };
    std::vector<Prim> prims;
    // A write to register 0x00 opens a new entry, and each write to 0x04 or 0x05 adds a vertex to
    // the latest one. Vertex writes that arrive before any PRIM are dropped, since there is no
    // entry to count them in. PRIM followed by three writes to 0x05 gives one entry with 3
    // vertices.
    void              WriteReg(u32 reg, u64 data) override
    {
        if (reg == 0x00)
            prims.push_back(Prim{data, 0});
        else if ((reg == 0x05 || reg == 0x04) && !prims.empty())
            ++prims.back().vertices;
    }
    void WriteImage(const void*, u32) override {}
};

void StartMicrocode()
{
    // The reset comes first so that the microcode and boot packet go into a fresh state, and the
    // boot packet follows the code it sets up.
    HOST_DmaResetAll();
    VU1_RegisterTransformCode();
    const u8* start = static_cast<const u8*>(VU1_TransformCodePacketStart());
    const u8* end   = static_cast<const u8*>(VU1_TransformCodePacketEnd());
    // The feed counts quadwords, so the byte distance is divided by 16.
    HOST_Vif1Feed(start, unsigned((end - start) / 16));
    VuQword boot[13];
    CPS2TransInfoManager::BuildBootPacket(boot);
    HOST_Vif1Feed(boot, 13);
}

// The commands of every VIF program of a packet, then what its kicks drew.
void DumpPacket(const u8* packet, u32 bytes)
{
    const VuQword* q       = reinterpret_cast<const VuQword*>(packet);
    const u32      n       = bytes / 16;
    int            program = 0;
    for (u32 i = 0; i < n; ++i)
    {
        // Only the last word of a quadword is tested, so an unpack is found when its data starts
        // on the next quadword. The mask leaves out the top bit, which is the VIF code's interrupt
        // flag and not part of the command.
        if ((q[i].w & 0x7F000000u) != VIF_UNPACK_V4_32)
            continue;
        // Bits 16 to 23 hold the number of quadwords unpacked: a low part of 0x080000 gives 8.
        const u32 count = (q[i].w >> 16) & 0xFF;
        std::printf("      program %d:", program++);
        // The second test keeps the read inside the packet when the count reaches past its end.
        for (u32 c = 0; c < count && i + 1 + c < n; ++c)
        {
            const VuQword& cmd = q[i + 1 + c];
            std::printf("%s %s (%u, %u, %u)", c ? "," : "", CommandName(cmd.x), cmd.y, cmd.z, cmd.w);
            // The finishing command ends the list. An odd value or one from COMMAND_COUNT up is
            // printed once and ends it too, so the quadwords behind it are not listed as commands.
            if (cmd.x == COMMAND_FINISHED || (cmd.x & 1) || cmd.x >= COMMAND_COUNT)
                break;
        }
        std::printf("\n");
        // Steps over the unpacked data so that none of it is mistaken for another unpack code.
        // With the code at 2 and a count of 3, i becomes 5 and the loop goes on at 6.
        i += count;
    }
    PrimCounter counter;
    HOST_GifSetSink(&counter);
    // Cleared for each packet, so the totals printed below belong to this one alone.
    VU1_ResetTransformCodeStats();
    HOST_Vif1Feed(packet, n);
    // The counter is a local, so the sink has to be detached before the function returns.
    HOST_GifSetSink(nullptr);
    const VuTransformCodeStats& stats = VU1_TransformCodeStats();
    std::printf("      %u runs, %u kicks, %u bad commands, %u overruns:", stats.runs, stats.kicks, stats.badCommands,
                stats.outputOverruns);
    for (const PrimCounter::Prim& p : counter.prims)
        std::printf(" prim 0x%x x %u", unsigned(p.prim), p.vertices);
    std::printf("\n");
}
} // namespace

void GeomDumpStatic(Iff& iff, bool packets)
{
    // The texture table as the material form names it (the dump has no disc
    // to load the pictures from).
    std::vector<std::string> textures;
    if (iff.seekForm("MTRL", 0))
    {
        for (int t = iff.seekFirstChunk("TXTR", 0); t; t = iff.seekNextChunk("TXTR", 0))
        {
            // A negative chunk length is taken as 0, giving an empty name instead of a huge
            // allocation.
            std::string name(size_t(std::max(iff.chunkLength(), 0)), '\0');
            iff.readMisc(name.data(), int(name.size()));
            // Going through c_str() cuts the name at its first zero byte, which drops any padding
            // in the chunk.
            textures.push_back(name.c_str());
            iff.exitChunk();
            if (iff.GetCurrentNode() < 0)
                break;
        }
        // Leaves the material form again before Load gets the same reader.
        iff.exitForm();
    }
    CStaticMeshResource mesh;
    mesh.m_MeshType = 1;
    mesh.Load(&iff, 0, 0);
    // The text opens with a comma because it continues a line the caller has begun.
    std::printf(", %s, %d materials, %d triangles, %d lists, %d alpha chunks, %u packet bytes, flags 0x%x\n",
                mesh.m_MaterialMeshType == MESH_TYPE_WORLD ? "world" : "static", mesh.m_Materials.Size(),
                mesh.GetNTriangles(), mesh.GetNMaterials(), mesh.m_NAlphaChunks, mesh.m_PacketBufferSize,
                mesh.m_FileFlags);
    GeomDumpMaterials(mesh);
    for (size_t t = 0; t < textures.size(); ++t)
        std::printf("  texture %zu: %s\n", t, textures[t].c_str());
    std::printf("  sphere (%g, %g, %g) radius %g\n", double(mesh.m_Sphere.x), double(mesh.m_Sphere.y),
                double(mesh.m_Sphere.z), double(mesh.m_Sphere.w));
    // Once is enough for the whole mesh: the chunks below all run on the same loaded microcode.
    if (packets)
        StartMicrocode();
    for (int l = 0; l < mesh.GetNMaterials(); ++l)
    {
        const CStaticMeshResource::GeomList& list = mesh.m_pLists[l];
        std::printf("  list %d: material %d, %d chunks\n", l, list.m_LocalMaterial, list.m_NChunks);
        for (int c = 0; c < list.m_NChunks; ++c)
        {
            const CStaticMeshResource::GeomChunk& chunk = list.m_pChunks[c];
            std::printf("    chunk %d: subspace %d, offset %u, %d bytes, %d triangles%s\n", c, chunk.m_Subspace,
                        chunk.m_PacketOffset, chunk.m_PacketSize, chunk.m_Triangles,
                        chunk.m_pPacket ? "" : ", not drawn");
            // A chunk without a packet has only its line above, marked "not drawn".
            if (packets && chunk.m_pPacket)
                DumpPacket(chunk.m_pPacket, u32(chunk.m_PacketSize));
        }
    }
    for (int a = 0; a < mesh.m_NAlphaChunks; ++a)
        std::printf("  alpha chunk %d: material %d, subspace %d, %d triangles\n", a,
                    mesh.m_pAlphaChunks[a].m_LocalMaterial, mesh.m_pAlphaChunks[a].m_Subspace,
                    mesh.m_pAlphaChunks[a].m_NTris);
    if (packets)
        HOST_DmaResetAll();
}
