// One skinned character instance a frame: a 3,000-vertex mesh of 60 bones
// written by the geom writer (a strip of quads a bone, the corners between
// two bones weighed by both), drawn once a frame: skinned through the skin
// ops into the skin FIFO, its chains patched and handed to the render group
// (items are vertices).
#include "ps2render/meshes/DynamicMesh.h"

#include "base/Iff.h"
#include "base/x_memory.h"
#include "data/resources/ResourceCacheManager.h"
#include "engine/PS2_Engine.h"
#include "engine/gfx/SMEM.h"
#include "host/dma.h"
#include "host/vif.h"
#include "lib/DynamicGeomWriter.h"
#include "lib/GeomWriter.h"
#include "lib/TempDir.h"
#include "lib/ToolsCommon.h"
#include "ps2render/GameEngineResources.h"
#include "ps2render/PS2MaterialManager.h"
#include "ps2render/PS2RenderManager.h"
#include "ps2render/ResourceManagers.h"
#include "ps2render/TransformInfo.h"
#include "ps2render/meshes/DynamicMeshResource.h"
#include "support/ScopedGlobals.h"

#include <benchmark/benchmark.h>
#include <sstream>
#include <string>

namespace
{
constexpr int kBones = 60, kRows = 25, kColumns = 2; // 60 x 25 x 2 = 3,000 vertices

void BuildCharacter(std::vector<u8>& bytes, std::string& error)
{
    std::ostringstream obj, rig, weights;
    for (int b = 0; b < kBones; ++b)
    {
        rig << "bone b" << b << " " << (b ? "b" + std::to_string(b - 1) : "-") << " 0 " << b << " 0\n";
        obj << "g b" << b << "\n";
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c)
                obj << "v " << c << " " << b + float(r) / kRows << " " << r % 3 << "\n";
        const int base = b * kRows * kColumns;
        for (int r = 0; r + 1 < kRows; ++r)
            obj << "f " << base + r * 2 + 1 << " " << base + r * 2 + 2 << " " << base + r * 2 + 4 << " "
                << base + r * 2 + 3 << "\n";
        // The strip's first row is shared with the bone before.
        if (b)
            for (int c = 0; c < kColumns; ++c)
                weights << "w " << base + c + 1 << " b" << b << " 0.5 b" << b - 1 << " 0.3 b0 0.2\n";
    }
    TempDir           dir;
    const std::string library = "newmtl skin\n";
    TOOLS_WriteFile(dir / "skin.mtl", library.data(), library.size());
    TOOLS_DrawMesh mesh;
    TOOLS_Rig      r;
    TOOLS_IffNode  form;
    if (!TOOLS_ParseDrawObj("mtllib skin.mtl\nusemtl skin\n" + obj.str(), dir.Path(), mesh, error) ||
        !TOOLS_ParseRig(rig.str(), r, error) || !TOOLS_ParseWeightList(weights.str(), r, r.weights, error) ||
        !TOOLS_DynamicMeshForm(mesh, r, form, error))
        return;
    TOOLS_IffFile file;
    file.roots.push_back(form);
    TOOLS_WriteIff(file, bytes);
}

void SkinCharacterPerFrame(benchmark::State& state)
{
    x_MemoryInit();
    SMEM_InitModule(256 * 1024);
    CGameEngineResources::Install();
    InstallResourceManagers();
    CDynamicMesh::InstallSkinFifo(1024, 1228800);
    std::vector<u8> bytes;
    std::string     error;
    BuildCharacter(bytes, error);
    Iff iff;
    if (bytes.empty() || !iff.open("character", bytes.data(), int(bytes.size())) || !iff.seekForm("MESH"))
    {
        state.SkipWithError(error.empty() ? "no character" : error.c_str());
        return;
    }
    {
        // The material chunks need a manager; the chains go to the render groups.
        CPS2MaterialManager   materials;
        ScopedMaterialManager scoped(&materials);
        CPS2RenderManager     renderer;
        ScopedRenderManager   scopedRenderer(&renderer);
        g_TransInfo.Setup();
        CDynamicMeshResource resource;
        resource.m_MeshType = 2;
        resource.Load(&iff, 0, 0);
        if (!resource.IsDrawable())
        {
            state.SkipWithError("the character was refused");
            return;
        }
        CDynamicMesh mesh(&resource);
        matrix4      root;
        root.Identity();
        resource.m_Skeleton.EvaluateZeroPose(mesh.m_pEvaluatedMatrices, root);
        s32 frame = 0;
        for (auto _ : state)
        {
            ScopedGlobal<s32> flip(s_Frame, ++frame);
            mesh.Render(&root);
            if (mesh.m_skinFrame != frame)
            {
                state.SkipWithError("the skin FIFO is full");
                break;
            }
            // The render manager's pass takes the chains.
            for (CPS2RenderManager::GroupList& list : renderer.m_groupLists)
                for (const auto& g : list)
                {
                    _sceDmaTag *head = nullptr, *tail = nullptr;
                    benchmark::DoNotOptimize(g->Render(&head, &tail));
                }
            // The frame's token has been passed: its FIFO space comes back.
            const u32 mark[4] = {0x07000000u | CDynamicMesh::s_CurrentDrawId, 0, 0, 0};
            HOST_Vif1Feed(mark, 1);
        }
        state.SetItemsProcessed(state.iterations() * kBones * kRows * kColumns);
    }
    g_TransInfo.Remove();
    CDynamicMesh::RemoveSkinFifo();
    RemoveResourceManagers();
    CGameEngineResources::Remove();
}
BENCHMARK(SkinCharacterPerFrame);
} // namespace
