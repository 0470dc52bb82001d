// Splitting planes and the static mesh's geometry lists from untrusted
// bytes: whatever the counts say, reads stay inside their chunks and what
// loads holds together. The first byte picks: odd, an SPLN form whose INFO
// is the next 8 bytes and whose PLAN chunks follow, each a length byte and
// that many bytes; even, the LIST form of a mesh with two materials and 256
// bytes of packets: the next byte is VER2's FLAG, then MTRL chunks, each a
// length byte and that many bytes.
#include "base/Iff.h"
#include "lib/IffWriter.h"
#include "lib/MaterialWriter.h"
#include "ps2render/PS2MaterialManager.h"
#include "ps2render/meshes/StaticMeshResource.h"
#include "render/SplittingPlanes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
TOOLS_IffNode Chunk(const char* tag, const uint8_t* data, size_t size)
{
    TOOLS_IffNode n;
    n.tag = tag;
    n.data.assign(data, data + size);
    return n;
}

void Planes(const uint8_t* data, size_t size)
{
    TOOLS_IffNode form;
    form.tag          = "SPLN";
    form.form         = true;
    const size_t info = size < 8 ? size : 8;
    form.children.push_back(Chunk("INFO", data, info));
    for (size_t at = info; at < size;)
    {
        const size_t n = data[at] < size - at - 1 ? data[at] : size - at - 1;
        form.children.push_back(Chunk("PLAN", data + at + 1, n));
        at += 1 + n;
    }
    TOOLS_IffFile file;
    file.roots.push_back(form);
    std::vector<u8> image;
    TOOLS_WriteIff(file, image);
    Iff iff;
    if (!iff.open("fuzz", image.data(), int(image.size())) || !iff.seekForm("SPLN", 0))
        return;
    std::unique_ptr<CSplittingPlanes> planes(CSplittingPlanes::Load(&iff));
    for (int i = 0; i < planes->m_Count; ++i)
    {
        const CSplittingPlanes::Plane& p = planes->m_pPlanes[i];
        if (p.m_FirstCount < 0 || p.m_SecondCount < 0 || (p.m_FirstCount > 0) != (p.m_pFirst != nullptr))
            std::abort();
        // Every entry is read, so a list shorter than its count is seen.
        volatile u32 sum = 0;
        for (int k = 0; k < p.m_FirstCount; ++k)
            sum = sum + u32(p.m_pFirst[k]);
        for (int k = 0; k < p.m_SecondCount; ++k)
            sum = sum + u32(p.m_pSecond[k]);
        planes->GetPlaneByName(p.m_Name.c_str());
    }
}

TOOLS_IffNode Form(const char* tag)
{
    TOOLS_IffNode n;
    n.tag  = tag;
    n.form = true;
    return n;
}

TOOLS_IffNode Word(const char* tag, u32 value)
{
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    return Chunk(tag, bytes, 4);
}

void Lists(const uint8_t* data, size_t size)
{
    constexpr u32       kPacketBytes = 256;
    CPS2MaterialManager manager;
    CMaterialManager*   previous = g_pMaterialManager;
    g_pMaterialManager           = &manager;
    {
        TOOLS_MaterialLibrary lib;
        std::string           error;
        TOOLS_ParseMaterialLibrary("newmtl A\nnewmtl B\n", lib, error);
        TOOLS_IffNode form    = Form("MESH");
        const float   version = 4.0f;
        form.children.push_back(Chunk("VERS", reinterpret_cast<const uint8_t*>(&version), 4));
        TOOLS_IffNode materials = Form("MTRL");
        TOOLS_MaterialChunks(lib, materials.children);
        form.children.push_back(materials);
        form.children.push_back(Word("PKSZ", kPacketBytes));
        form.children.push_back(TOOLS_IffChunk("PKTS", std::vector<u8>(kPacketBytes, 0)));
        TOOLS_IffNode ver2 = Form("VER2");
        ver2.children.push_back(Word("FLAG", size ? data[0] : 0));
        TOOLS_IffNode spheres = Form("SPHR");
        spheres.children.push_back(Word("NUM", 0));
        spheres.children.push_back(Chunk("DATA", data, 0));
        ver2.children.push_back(spheres);
        TOOLS_IffNode list = Form("LIST");
        list.children.push_back(Word("NUM", 0));
        u32 lists = 0;
        for (size_t at = size ? 1 : 0; at < size; ++lists)
        {
            const size_t n = data[at] < size - at - 1 ? data[at] : size - at - 1;
            list.children.push_back(Chunk("MTRL", data + at + 1, n));
            at += 1 + n;
        }
        list.children[0] = Word("NUM", lists);
        ver2.children.push_back(list);
        form.children.push_back(ver2);
        TOOLS_IffFile file;
        file.roots.push_back(form);
        std::vector<u8> image;
        TOOLS_WriteIff(file, image);
        Iff iff;
        if (iff.open("fuzz", image.data(), int(image.size())) && iff.seekForm("MESH", 0))
        {
            CStaticMeshResource mesh;
            mesh.Load(&iff, 0, 0);
            if (mesh.m_NLists < 0 || u32(mesh.m_NLists) > lists)
                std::abort();
            u32 triangles = 0; // the total wraps as the counts' u32 sum
            for (int l = 0; l < mesh.m_NLists; ++l)
            {
                const CStaticMeshResource::GeomList& g = mesh.m_pLists[l];
                if (g.m_NChunks < 0 || (g.m_NChunks > 0) != (g.m_pChunks != nullptr))
                    std::abort();
                for (int c = 0; c < g.m_NChunks; ++c)
                {
                    const CStaticMeshResource::GeomChunk& k = g.m_pChunks[c];
                    triangles += u32(k.m_Triangles);
                    if (!k.m_pPacket)
                        continue;
                    // A drawable chunk lies inside the packets, within one DMA tag.
                    if (k.m_Kind != 2 || k.m_pPacket != mesh.m_pPacketBuffer + k.m_PacketOffset ||
                        u64(k.m_PacketOffset) + u64(u32(k.m_PacketSize)) > kPacketBytes)
                        std::abort();
                    volatile u8 last = k.m_PacketSize ? k.m_pPacket[k.m_PacketSize - 1] : 0;
                    (void)last;
                }
            }
            if (triangles != u32(mesh.GetNTriangles()))
                std::abort();
            const int id = 0;
            mesh.HideSubspaces(1, &id);
            mesh.ShowSubspaces(1, &id);
        }
    }
    g_pMaterialManager = previous;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 16)
        return 0;
    if (data[0] & 1)
        Planes(data + 1, size - 1);
    else
        Lists(data + 1, size - 1);
    return 0;
}
