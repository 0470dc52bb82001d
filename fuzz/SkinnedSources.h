// What the skinned mesh targets share: inputs that start with "@obj" are
// readable sources (an OBJ of material "Plain", then sections "@rig",
// "@weights" and one more the target names, as datatool geom --rig reads
// them), written into a mesh form first; and the engine set up once with a
// material manager for the material chunks.
#pragma once

#include "data/resources/ResourceCacheManager.h"
#include "engine/gfx/SMEM.h"
#include "lib/DynamicGeomWriter.h"
#include "lib/GeomWriter.h"
#include "lib/IffWriter.h"
#include "ps2render/GameEngineResources.h"
#include "ps2render/PS2MaterialManager.h"
#include "ps2render/ResourceManagers.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The fourth section's reader.
using SkinnedSectionReader = bool (*)(const std::string& text, TOOLS_Rig& rig, std::string& error);

inline bool SkinnedFormFromSources(const uint8_t* data, size_t size, const std::string& fourth,
                                   SkinnedSectionReader readFourth, std::vector<u8>& bytes)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (text.rfind("@obj", 0) != 0)
        return false;
    std::string sections[4]; // obj, rig, weights, the fourth
    int         at  = 0;
    size_t      pos = 0;
    while (pos < text.size())
    {
        size_t      end  = text.find('\n', pos);
        std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos              = end == std::string::npos ? text.size() : end + 1;
        if (line == "@obj" || line == "@rig" || line == "@weights" || line == fourth)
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
        !TOOLS_ParseWeightList(sections[2], rig, rig.weights, error) || !readFourth(sections[3], rig, error) ||
        !TOOLS_DynamicMeshForm(mesh, rig, form, error))
        return false;
    TOOLS_IffFile file;
    file.roots.push_back(form);
    TOOLS_WriteIff(file, bytes);
    return true;
}

inline void InstallSkinnedFuzzEngine()
{
    static bool s_Installed = false;
    if (s_Installed)
        return;
    SMEM_InitModule(64 * 1024);
    CGameEngineResources::Install();
    InstallResourceManagers();
    // The material chunks need a manager; the resource releases what it loaded.
    static CPS2MaterialManager s_Materials;
    g_pMaterialManager = &s_Materials;
    s_Installed        = true;
}
