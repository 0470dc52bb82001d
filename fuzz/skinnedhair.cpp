// Hair and cloth of skinned mesh forms from untrusted bytes: the "HAIR",
// "HCOL" and "HCON" chunks through the dynamic mesh resource's reader, then
// a few frames of the simulation over the skinned output, with a second
// instance and a jump of the root. Whatever the chunks hold, the simulation
// must stay inside the arrays and the skinned output. Inputs that start
// with "@obj" are readable sources (an OBJ of material "Plain", then
// sections "@rig", "@weights" and "@hair" as datatool geom --rig reads
// them), written into a mesh form first.
#include "SkinnedSources.h"
#include "animation/Skeleton.h"
#include "base/Iff.h"
#include "data/resources/ResourceCacheManager.h"
#include "engine/gfx/SMEM.h"
#include "lib/DynamicGeomWriter.h"
#include "lib/GeomWriter.h"
#include "lib/HairWriter.h"
#include "lib/IffWriter.h"
#include "ps2render/GameEngineResources.h"
#include "ps2render/PS2MaterialManager.h"
#include "ps2render/cloth/PS2HairExtension.h"
#include "ps2render/meshes/DynamicMesh.h"
#include "ps2render/meshes/DynamicMeshResource.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
bool ReadFourth(const std::string& text, TOOLS_Rig& rig, std::string& error)
{
    return TOOLS_ParseHairText(text, rig.hair, error);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4 || size > 1 << 20)
        return 0;
    InstallSkinnedFuzzEngine();
    std::vector<u8> written;
    if (SkinnedFormFromSources(data, size, "@hair", ReadFourth, written))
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
