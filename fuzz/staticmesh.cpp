// Static mesh forms from untrusted bytes: a form the writer built, whose
// chunks the input rewrites. Input: records of a chunk number (counted over
// the form's chunks in file order), a length byte and that many bytes that
// replace the chunk's data. Whatever the counts say, every chunk that loads
// as drawable lies inside the packet buffer and every alpha triangle inside
// its block.
#include "base/Iff.h"
#include "lib/GeomWriter.h"
#include "lib/IffWriter.h"
#include "lib/MaterialWriter.h"
#include "ps2render/PS2MaterialManager.h"
#include "ps2render/meshes/StaticMeshResource.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// Collects the leaf chunks depth first, in file order. Forms themselves are not listed, so the
// input can replace a chunk's data but not tags or nesting. The pointers reach into the child
// vectors, so none of those may grow or move while the list is in use.
void Chunks(TOOLS_IffNode& node, std::vector<TOOLS_IffNode*>& out)
{
    for (TOOLS_IffNode& c : node.children)
    {
        if (c.form)
            Chunks(c, out);
        else
            out.push_back(&c);
    }
}

// Builds the starting form: two materials, eight vertices and two groups of two triangles each,
// with an alpha block added by hand. The argument chooses between LZW and stored data.
TOOLS_IffNode Form(bool packed)
{
    TOOLS_DrawMesh mesh;
    std::string    error;
    TOOLS_ParseMaterialLibrary("newmtl A\nnewmtl B\n", mesh.materials, error);
    for (u32 v = 0; v < 8; ++v)
    {
        TOOLS_DrawVertex d;
        d.p[0] = float(v & 3);
        d.p[1] = float(v >> 2);
        mesh.vertices.push_back(d);
    }
    for (s32 g = 0; g < 2; ++g)
    {
        TOOLS_DrawGroup group;
        group.material = g;
        group.subspace = g;
        // Group 1 starts at vertex 4 and takes 4, 5, 6 and 5, 7, 6, so the groups share no vertex.
        const u32 b    = u32(g) * 4;
        group.indices  = {b, b + 1, b + 2, b + 1, b + 3, b + 2};
        mesh.groups.push_back(group);
    }
    mesh.subspaces = {"a", "b"};
    TOOLS_StaticOptions options;
    options.pack = packed ? TOOLS_COMPRESS_LZW : TOOLS_COMPRESS_STORED;
    TOOLS_IffNode form;
    TOOLS_StaticMeshForm(mesh, options, form, error);
    // An alpha block to damage as well.
    auto ver2 = std::find_if(form.children.begin(), form.children.end(),
                             [](const TOOLS_IffNode& c) { return c.tag == "VER2"; });
    // back() on an empty vector is undefined, so a form without a filled VER2 is returned with no
    // alpha block.
    if (ver2 == form.children.end() || ver2->children.empty())
        return form;
    TOOLS_IffNode& list = ver2->children.back();
    TOOLS_IffNode  ageo;
    ageo.tag  = "AGEO";
    ageo.form = true;
    for (const char* tag : {"SPHR", "SIZE", "MTRL", "SUBS", "TRIS", "CENT"})
    {
        TOOLS_IffNode c;
        c.tag  = tag;
        // 144 bytes make one triangle, matching the count of 1 in SIZE.
        c.data = std::string(tag) == "TRIS" ? std::vector<u8>(144, 1) : std::vector<u8>(16, 0);
        if (std::string(tag) == "SIZE")
            c.data = {1, 0, 0, 0};
        ageo.children.push_back(c);
    }
    list.children.push_back(ageo);
    // After the push the new block is last, so the count chunk is second from the end;
    // little-endian 1 announces the one block.
    list.children[list.children.size() - 2].data = {1, 0, 0, 0}; // ANUM
    return form;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    TOOLS_IffNode               form = Form(data[0] & 1);
    std::vector<TOOLS_IffNode*> chunks;
    Chunks(form, chunks);
    for (size_t at = 1; at + 2 <= size;)
    {
        TOOLS_IffNode* c = chunks[data[at] % chunks.size()];
        // Clipped to what is left: with size 10, at 5 and a length byte of 200, n is 3. The loop
        // condition keeps the subtraction from wrapping below zero.
        const size_t   n = data[at + 1] < size - at - 2 ? data[at + 1] : size - at - 2;
        c->data.assign(data + at + 2, data + at + 2 + n);
        at += 2 + n;
    }
    TOOLS_IffFile file;
    // push_back copies the form, so the chunks have to be rewritten before this point.
    file.roots.push_back(form);
    std::vector<u8> image;
    TOOLS_WriteIff(file, image);

    CPS2MaterialManager manager;
    // The inner scope destroys the mesh and the reader before the previous manager is put back,
    // while the local one still exists.
    CMaterialManager*   previous = g_pMaterialManager;
    g_pMaterialManager           = &manager;
    {
        Iff iff;
        if (iff.open("fuzz", image.data(), int(image.size())) && iff.seekForm("MESH", 0))
        {
            CStaticMeshResource mesh;
            mesh.Load(&iff, 0, 0);
            volatile u32 sum = 0;
            for (int l = 0; l < mesh.GetNMaterials(); ++l)
                for (int k = 0; k < mesh.m_pLists[l].m_NChunks; ++k)
                {
                    const CStaticMeshResource::GeomChunk& g = mesh.m_pLists[l].m_pChunks[k];
                    if (!g.m_pPacket)
                        continue;
                    // Added in 64 bits so that a large offset cannot wrap round; a negative size
                    // turns into a huge one and fails the test.
                    if (u64(g.m_PacketOffset) + u32(g.m_PacketSize) > mesh.m_PacketBufferSize)
                        std::abort();
                    for (s32 b = 0; b < g.m_PacketSize; ++b)
                        sum = sum + g.m_pPacket[b];
                }
            for (int a = 0; a < mesh.m_NAlphaChunks; ++a)
            {
                const CStaticMeshResource::AlphaGeomChunk& c = mesh.m_pAlphaChunks[a];
                for (int t = 0; t < c.m_NTris; ++t)
                    sum = sum + c.m_pContainers[t].m_pTri[143];
            }
            for (int s = 0; s < mesh.m_NSpheres; ++s)
                sum = sum + std::bit_cast<u32>(mesh.m_pSpheres[s].w); // any radius read, NaN and huge ones too
        }
    }
    g_pMaterialManager = previous;
    return 0;
}
