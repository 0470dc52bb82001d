// Skinned mesh forms from untrusted bytes through the dynamic mesh
// resource's reader ("VERS", "TGET", "SKEL", the materials, the skinning
// tables, "MORP"): what it keeps must index only what it read, and the
// instance must skin it through the pipeline by the skeleton's zero pose
// with every morph target at half, and read the output back. Inputs that
// start with "@obj" are readable sources (an OBJ of material "Plain", then
// sections "@rig", "@weights" and "@morphs" as datatool geom --rig reads
// them), written into a mesh form first.
#include "SkinnedSources.h"
#include "animation/MorphStream.h"
#include "animation/MorphTable.h"
#include "animation/Skeleton.h"
#include "base/Iff.h"
#include "data/resources/ResourceCacheManager.h"
#include "engine/gfx/SMEM.h"
#include "lib/DynamicGeomWriter.h"
#include "lib/GeomWriter.h"
#include "lib/IffWriter.h"
#include "lib/SkinnedReader.h"
#include "ps2render/GameEngineResources.h"
#include "ps2render/PS2MaterialManager.h"
#include "ps2render/meshes/DynamicMesh.h"
#include "ps2render/meshes/DynamicMeshResource.h"
#include "ps2render/meshes/MorphTargets.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
bool ReadFourth(const std::string& text, TOOLS_Rig& rig, std::string& error)
{
    return TOOLS_ParseMorphList(text, rig.targets, error);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4 || size > 1 << 20)
        return 0;
    InstallSkinnedFuzzEngine();
    std::vector<u8> written;
    if (SkinnedFormFromSources(data, size, "@morphs", ReadFourth, written))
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
