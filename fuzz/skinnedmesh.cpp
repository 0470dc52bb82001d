// Skinned mesh forms from untrusted bytes through the dynamic mesh
// resource's reader ("VERS", "TGET", "SKEL", the materials, "RVTX",
// "MORP"): what it keeps must index only what it read, and the instance
// must skin it by the skeleton's zero pose with every morph target at half.
#include "animation/MorphStream.h"
#include "animation/MorphTable.h"
#include "animation/Skeleton.h"
#include "base/Iff.h"
#include "data/resources/GameEngineResources.h"
#include "data/resources/ResourceCacheManager.h"
#include "engine/gfx/SMEM.h"
#include "ps2render/DynamicMesh.h"
#include "ps2render/DynamicMeshResource.h"
#include "ps2render/MorphTargets.h"
#include "ps2render/PS2MaterialManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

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
    Iff iff;
    if (!iff.open("fuzz.geo", data, int(size)) || !iff.seekForm("MESH", 0))
        return 0;
    CDynamicMeshResource r;
    r.m_MeshType = 2;
    r.Load(&iff, 0, 0);
    const size_t vertices = r.m_Positions.size();
    if (r.m_Normals.size() != vertices || r.m_UVs.size() != vertices || r.m_Colours.size() != vertices ||
        r.m_Bones.size() != vertices)
        std::abort();
    for (s16 b : r.m_Bones)
        if (b < 0 || b >= r.m_Skeleton.GetNumBones())
            std::abort();
    for (u32 i : r.m_Indices)
        if (i >= vertices)
            std::abort();
    for (const CImmediateGroup& g : r.m_Groups)
        if (g.m_First < 0 || size_t(g.m_First) + size_t(g.m_Triangles) * 3 > r.m_Indices.size() || g.m_Material < 0 ||
            g.m_Material >= r.m_Materials.Size())
            std::abort();
    if (r.m_pMorphTargets && !static_cast<const CMorphTargets*>(r.m_pMorphTargets)->Consistent(int(vertices)))
        std::abort();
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
    if (mesh.Skin(mesh.m_pEvaluatedMatrices) && mesh.m_CornerPositions.size() != r.m_Indices.size())
        std::abort();
    return 0;
}
