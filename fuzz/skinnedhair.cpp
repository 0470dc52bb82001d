// Hair and cloth of skinned mesh forms from untrusted bytes: the "HAIR",
// "HCOL" and "HCON" chunks through the dynamic mesh resource's reader, then
// a few frames of the simulation over the skinned output, with a second
// instance and a jump of the root. Whatever the chunks hold, the simulation
// must stay inside the arrays and the skinned output. Inputs that start
// with "@obj" are readable sources (an OBJ of material "Plain", then
// sections "@rig", "@weights" and "@hair" as datatool geom --rig reads
// them), written into a mesh form first.
#include "animation/Skeleton.h"
#include "base/Iff.h"
#include "data/resources/GameEngineResources.h"
#include "data/resources/ResourceCacheManager.h"
#include "engine/gfx/SMEM.h"
#include "lib/DynamicGeomWriter.h"
#include "lib/GeomWriter.h"
#include "lib/HairWriter.h"
#include "lib/IffWriter.h"
#include "ps2render/DynamicMesh.h"
#include "ps2render/DynamicMeshResource.h"
#include "ps2render/PS2MaterialManager.h"
#include "ps2render/cloth/PS2HairExtension.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
bool HairFormFromSources(const uint8_t* data, size_t size, std::vector<u8>& bytes)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (text.rfind("@obj", 0) != 0)
        return false;
    std::string sections[4]; // obj, rig, weights, hair
    int         at  = 0;
    size_t      pos = 0;
    while (pos < text.size())
    {
        size_t      end  = text.find('\n', pos);
        std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos              = end == std::string::npos ? text.size() : end + 1;
        if (line == "@obj" || line == "@rig" || line == "@weights" || line == "@hair")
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
        !TOOLS_ParseHairText(sections[3], rig.hair, error) || !TOOLS_DynamicMeshForm(mesh, rig, form, error))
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
        static CPS2MaterialManager s_Materials;
        g_pMaterialManager = &s_Materials;
        s_Installed        = true;
    }
    std::vector<u8> written;
    if (HairFormFromSources(data, size, written))
    {
        data = written.data();
        size = written.size();
    }
    Iff iff;
    if (!iff.open("fuzz.geo", data, int(size)) || !iff.seekForm("MESH", 0))
        return 0;
    CDynamicMesh::InstallSkinFifo(1024, 1228800);
    CDynamicMeshResource r;
    r.m_MeshType = 2;
    r.Load(&iff, 0, 0);
    if (!r.IsDrawable() || !r.HasHair() || r.m_Skeleton.GetNumBones() < 1)
        return 0;
    PS2CHairExtension* hair = r.m_pHair;
    hair->Floor(1, vector4(0, 1, 0, 0.5f));
    CDynamicMesh a(&r), b(&r);
    for (int frame = 0; frame < 6; ++frame)
        for (CDynamicMesh* mesh : {&a, &b})
        {
            matrix4 world;
            world.Identity();
            world.SetTranslation(vector3(frame == 4 ? 5.0f : 0.0f, 0, 0));
            hair->SetTime(frame == 2 ? 0.5f : 1.0f / 60.0f, frame, mesh);
            r.m_Skeleton.EvaluateZeroPose(mesh->m_pEvaluatedMatrices, world);
            mesh->m_lod = 0;
            if (!mesh->Skin(mesh->m_pEvaluatedMatrices, 0))
                continue;
            hair->OccasionalBreeze(unsigned(frame * 60));
            hair->Animate(mesh, &r, &world);
        }
    return 0;
}
