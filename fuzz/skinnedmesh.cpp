// Skinned mesh forms from untrusted bytes through the dynamic mesh
// resource's reader ("VERS", "TGET", "SKEL", the materials, the skinning
// tables, "MORP"): what it keeps must index only what it read, and the
// instance must skin it through the pipeline by the skeleton's zero pose
// with every morph target at half, and read the output back. Inputs that
// start with "@obj" are readable sources (an OBJ of material "Plain", then
// sections "@rig", "@weights" and "@morphs" as datatool geom --rig reads
// them), written into a mesh form first.
#include "animation/MorphStream.h"
#include "animation/MorphTable.h"
#include "animation/Skeleton.h"
#include "base/Iff.h"
#include "data/resources/GameEngineResources.h"
#include "data/resources/ResourceCacheManager.h"
#include "engine/gfx/SMEM.h"
#include "lib/DynamicGeomWriter.h"
#include "lib/GeomWriter.h"
#include "lib/IffWriter.h"
#include "lib/SkinnedReader.h"
#include "ps2render/DynamicMesh.h"
#include "ps2render/DynamicMeshResource.h"
#include "ps2render/MorphTargets.h"
#include "ps2render/PS2MaterialManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
bool FormFromSources(const uint8_t* data, size_t size, std::vector<u8>& bytes)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (text.rfind("@obj", 0) != 0)
        return false;
    std::string sections[4]; // obj, rig, weights, morphs
    int         at  = 0;
    size_t      pos = 0;
    while (pos < text.size())
    {
        size_t      end  = text.find('\n', pos);
        std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos              = end == std::string::npos ? text.size() : end + 1;
        if (line == "@obj" || line == "@rig" || line == "@weights" || line == "@morphs")
            at = line == "@obj" ? 0 : line == "@rig" ? 1 : line == "@weights" ? 2 : 3;
        else
            sections[at] += line + "\n";
    }
    TOOLS_DrawMesh mesh;
    TOOLS_Rig      rig;
    std::string    error;
    TOOLS_IffNode  form;
    if (!TOOLS_ParseMaterialLibrary("newmtl Plain\n", mesh.materials, error) ||
        !TOOLS_ParseDrawObj(sections[0], "", mesh, error) || !TOOLS_ParseRig(sections[1], rig, error) ||
        !TOOLS_ParseWeightList(sections[2], rig, rig.weights, error) ||
        !TOOLS_ParseMorphList(sections[3], rig.targets, error) || !TOOLS_DynamicMeshForm(mesh, rig, form, error))
        return false;
    TOOLS_IffFile file;
    file.roots.push_back(form);
    TOOLS_WriteIff(file, bytes);
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4 || size > 1 << 20)
        return 0;
    static bool s_Installed = false;
    if (!s_Installed)
    {
        SMEM_InitModule(64 * 1024);
        CGameEngineResources::Install();
        InstallResourceManagers();
        // The material chunks need a manager; the resource releases what
        // it loaded.
        static CPS2MaterialManager s_Materials;
        g_pMaterialManager = &s_Materials;
        s_Installed        = true;
    }
    std::vector<u8> written;
    if (FormFromSources(data, size, written))
    {
        data = written.data();
        size = written.size();
    }
    Iff iff;
    if (!iff.open("fuzz.geo", data, int(size)) || !iff.seekForm("MESH", 0))
        return 0;
    // A fresh FIFO each input: nothing collects the last one's output.
    CDynamicMesh::InstallSkinFifo(1024, 1228800);
    CDynamicMeshResource r;
    r.m_MeshType = 2;
    r.Load(&iff, 0, 0);
    if (r.IsDrawable())
    {
        for (const t_SkinOpHdr* op : r.m_SkinOps)
        {
            const u8* at = reinterpret_cast<const u8*>(op);
            if (at < r.m_SkinData.data() ||
                at + (size_t)op->inQuadwords * 16 > r.m_SkinData.data() + r.m_SkinData.size())
                std::abort();
        }
        if (r.m_SkinOutputSize.size() != size_t(r.m_lodCount) || r.m_Chunks.size() != size_t(r.m_chunkCount))
            std::abort();
    }
    CDynamicMesh mesh(&r);
    // Every target at half weight through the base's table.
    if (mesh.m_pMorphTable && r.m_pMorphTargets)
        for (int t = 0; t < r.m_pMorphTargets->m_numTargets; ++t)
        {
            Morph::CMorphSubstream s;
            s.m_targetIndex = t;
            mesh.m_pMorphTable->Add(s, *r.m_pMorphTargets, 0.5f, 0);
        }
    matrix4 root;
    root.Identity();
    r.m_Skeleton.EvaluateZeroPose(mesh.m_pEvaluatedMatrices, root);
    for (int lod = 0; lod < r.m_lodCount; ++lod)
        if (u8* out = mesh.Skin(mesh.m_pEvaluatedMatrices, lod))
            TOOLS_ReadSkinned(r, out, lod);
    return 0;
}
