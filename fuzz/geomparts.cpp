// Splitting planes and the static mesh's vertex chunk from untrusted bytes:
// whatever the counts say, reads stay inside their chunks and what loads
// holds together. The first byte picks: odd, an SPLN form whose INFO is the
// next 8 bytes and whose PLAN chunks follow, each a length byte and that
// many bytes; even, the PVTX chunk of a mesh with two materials.
#include "base/Iff.h"
#include "lib/IffWriter.h"
#include "lib/MaterialWriter.h"
#include "ps2render/PS2MaterialManager.h"
#include "ps2render/StaticMeshResource.h"
#include "render/SplittingPlanes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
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

void Vertices(const uint8_t* data, size_t size)
{
    CPS2MaterialManager manager;
    CMaterialManager*   previous = g_pMaterialManager;
    g_pMaterialManager           = &manager;
    {
        TOOLS_MaterialLibrary lib;
        std::string           error;
        TOOLS_ParseMaterialLibrary("newmtl A\nnewmtl B\n", lib, error);
        TOOLS_IffNode form;
        form.tag            = "MESH";
        form.form           = true;
        const float version = 4.0f;
        form.children.push_back(Chunk("VERS", reinterpret_cast<const uint8_t*>(&version), 4));
        TOOLS_IffNode materials;
        materials.tag  = "MTRL";
        materials.form = true;
        TOOLS_MaterialChunks(lib, materials.children);
        form.children.push_back(materials);
        form.children.push_back(Chunk("PVTX", data, size));
        TOOLS_IffFile file;
        file.roots.push_back(form);
        std::vector<u8> image;
        TOOLS_WriteIff(file, image);
        Iff iff;
        if (iff.open("fuzz", image.data(), int(image.size())) && iff.seekForm("MESH", 0))
        {
            CStaticMeshResource mesh;
            mesh.Load(&iff, 0, 0);
            size_t corners = 0;
            for (const CStaticMeshResource::Group& g : mesh.m_Groups)
            {
                if (g.m_Material < 0 || g.m_Material >= mesh.m_Materials.Size() || g.m_First != s32(corners))
                    std::abort();
                corners += size_t(g.m_Triangles) * 3;
            }
            if (corners != mesh.m_Positions.size() || corners != mesh.m_Colours.size() || corners != mesh.m_UVs.size())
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
        Vertices(data + 1, size - 1);
    return 0;
}
