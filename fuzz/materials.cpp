// Material chunks and animated texture files from untrusted bytes. The first
// byte picks the reader: even, the ATXT reader on a whole chunked image; odd,
// the material manager's list and index loads on a MESH form whose INFO,
// MNMS, MTRL, TXTR, LIVO, RNST and TXST chunks take the rest, cut where the
// next seven bytes say. Nothing may be read outside a chunk, every stage
// must name a texture the manager holds, or none, and no material has more
// than four stages.
#include "base/Iff.h"
#include "lib/IffWriter.h"
#include "ps2render/PS2MaterialManager.h"
#include "render/BaseTexture.h"
#include "render/Material.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
void CheckStages(const CMaterialManager& m, int slot)
{
    const CBaseMaterial* material = m.GetMaterial(slot);
    if (material && material->GetNTextureStages() > 4)
        std::abort();
    for (int s = 0; material && s < material->GetNTextureStages(); ++s)
    {
        const int t = material->GetTextureIndex(s);
        if (t != -1 && !m.GetTexture(t))
            std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    if (!(data[0] & 1))
    {
        std::vector<uint8_t> image(data + 1, data + size);
        Iff                  iff;
        if (image.size() >= 4 && iff.open("fuzz.atl", image.data(), int(image.size())))
        {
            CBaseTexture::SAnimatedTextureFile atl;
            if (CBaseTexture::ReadAnimatedTextureFile(iff, atl) && atl.m_Frames.size() > 511)
                std::abort();
        }
        return 0;
    }
    if (size < 8)
        return 0;
    static const char* const tags[7] = {"INFO", "MNMS", "MTRL", "TXTR", "LIVO", "RNST", "TXST"};
    TOOLS_IffFile            file;
    TOOLS_IffNode            form;
    form.tag  = "MESH";
    form.form = true;
    size_t at = 8;
    for (int i = 0; i < 7; ++i)
    {
        const size_t  n = std::min<size_t>(data[1 + i] * 4u, size - at);
        TOOLS_IffNode chunk;
        chunk.tag = tags[i];
        chunk.data.assign(data + at, data + at + n);
        form.children.push_back(chunk);
        // A second MTRL, RNST and TXST make the chunk numbering work.
        if (i == 2 || i >= 5)
            form.children.push_back(chunk);
        at += n;
    }
    file.roots.push_back(form);
    std::vector<u8> bytes;
    TOOLS_WriteIff(file, bytes);

    CPS2MaterialManager manager;
    CMaterialManager*   previous = g_pMaterialManager;
    g_pMaterialManager           = &manager;
    {
        Iff iff;
        if (iff.open("fuzz.geo", bytes.data(), int(bytes.size())) && iff.seekForm("MESH", 0))
        {
            CMaterialList list;
            manager.Load(iff, list, nullptr, nullptr, MESH_TYPE_STATIC, nullptr);
            for (const auto& e : list.m_Entries)
                CheckStages(manager, e.m_Material);
            int* slots = nullptr;
            int  count = 0;
            manager.Load(iff, &slots, &count, nullptr, nullptr, MESH_TYPE_DYNAMIC);
            for (int i = 0; i < count; ++i)
                CheckStages(manager, slots[i]);
            delete[] slots;
        }
    }
    g_pMaterialManager = previous;
    return 0;
}
