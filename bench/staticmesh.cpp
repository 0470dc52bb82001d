// 1,000 static mesh instances of eight chunks each drawn per frame: every
// chunk's prebuilt chain patched and handed to its render group, then the
// groups emptied as the render manager's splice does.

#include "ps2render/meshes/StaticMesh.h"

#include "base/Iff.h"
#include "engine/PS2_Engine.h"
#include "engine/gfx/view.h"
#include "lib/GeomWriter.h"
#include "ps2render/PS2MaterialManager.h"
#include "ps2render/PS2RenderManager.h"
#include "ps2render/TransformInfo.h"
#include "ps2render/meshes/StaticMeshResource.h"
#include "support/PrintCapture.h"
#include "support/ScopedGlobals.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace
{
constexpr int kInstances = 1000;
constexpr int kChunks    = 8;

// One material in eight subspaces: eight chunks of two triangles.
std::vector<u8> EightChunkMesh()
{
    TOOLS_DrawMesh mesh;
    std::string    error;
    TOOLS_ParseMaterialLibrary("newmtl A\nflags 1\n", mesh.materials, error);
    for (u32 q = 0; q < kChunks; ++q)
    {
        // Bit 0 of k gives x and bit 1 gives y, so the corners are (0,0), (1,0), (0,1) and (1,1),
        // moved q units along x.
        for (int k = 0; k < 4; ++k)
        {
            TOOLS_DrawVertex v;
            v.p[0] = float(q) + float(k & 1);
            v.p[1] = float(k >> 1);
            v.n[2] = 1.0f;
            mesh.vertices.push_back(v);
        }
        TOOLS_DrawGroup g;
        g.subspace = s32(q);
        // Triangles 0-1-3 and 0-3-2 of the quad's own four vertices, both wound the same way. For
        // q = 2 the indices are 8, 9, 11, 8, 11, 10.
        g.indices  = {4 * q, 4 * q + 1, 4 * q + 3, 4 * q, 4 * q + 3, 4 * q + 2};
        mesh.groups.push_back(g);
        mesh.subspaces.push_back("s" + std::to_string(q));
    }
    TOOLS_IffNode form;
    TOOLS_StaticMeshForm(mesh, TOOLS_StaticOptions(), form, error);
    TOOLS_IffFile file;
    file.roots.push_back(form);
    std::vector<u8> bytes;
    TOOLS_WriteIff(file, bytes);
    return bytes;
}

// All instances share one resource, loaded from a mesh built in memory. The material and render
// managers are installed before that load, and each scoped object is declared after its manager,
// so it is destroyed first.
void BM_StaticInstancesSubmitted(benchmark::State& state)
{
    PrintCapture          printed;
    CPS2MaterialManager   materials;
    ScopedMaterialManager scopedMaterials(&materials);
    CPS2RenderManager     render;
    ScopedRenderManager   scopedRender(&render);
    view                  v;
    v.SetViewport(0, 0, 640, 448);
    v.LookAt(vector3(0, 0, -50), vector3(0, 0, 0), vector3(0, 1, 0), 1);
    ScopedGlobal<view> active(*ENG_GetActiveView(), v);
    g_TransInfo.Setup();

    std::vector<u8> bytes = EightChunkMesh();
    Iff             iff;
    iff.open("bench", bytes.data(), int(bytes.size()));
    iff.seekForm("MESH");
    CStaticMeshResource resource;
    resource.m_MeshType = 1;
    resource.Load(&iff, 0, 0);
    std::vector<std::unique_ptr<CStaticMesh>> meshes;
    std::vector<matrix4>                      where(kInstances);
    for (int i = 0; i < kInstances; ++i)
    {
        // The places repeat every 200 instances: x runs from -10 to 9 and y from -5 to 4, so
        // instances 0, 200, 400, 600 and 800 coincide. The matrices stay in their own array,
        // matched to the meshes by index.
        meshes.emplace_back(new CStaticMesh(&resource, 0));
        where[size_t(i)].Identity();
        where[size_t(i)].m[3][0] = float(i % 20) - 10.0f;
        where[size_t(i)].m[3][1] = float(i / 20 % 10) - 5.0f;
    }
    // The mesh has a single material, so the group of its first list is the one that receives the
    // chunks of every instance.
    auto* group =
        static_cast<CPS2RenderManager::CPS2Group*>(render.GetGroup(resource.m_pLists[0].m_GlobalMaterial, -1));

    s32               frame = 0;
    ScopedGlobal<s32> flip(s_Frame, 0);
    for (auto _ : state)
    {
        // The frame number rises with every iteration, starting at 1, so no two iterations submit
        // under the same number.
        s_Frame = ++frame;
        for (int i = 0; i < kInstances; ++i)
            meshes[size_t(i)]->Render(&where[size_t(i)]);
        // Taking the group's chain empties it, so submissions do not pile up from one iteration to
        // the next. The head and tail are not used further.
        _sceDmaTag *head, *tail;
        benchmark::DoNotOptimize(group->Render(&head, &tail));
    }
    state.SetItemsProcessed(state.iterations() * kInstances * kChunks);
    // Each chunk is two triangles, so halving the triangle count gives chunks: 8,000 per frame if
    // every instance is drawn whole. The max keeps the divisor above zero.
    state.counters["chunks/frame"] = double(render.m_TriangleCounters[CStaticMesh::TRIANGLES_DRAWN]) /
                                     double(2 * std::max<int64_t>(state.iterations(), 1));
    // The meshes are destroyed while g_TransInfo is still set up; left to the end of the function,
    // they would go after its removal.
    meshes.clear();
    g_TransInfo.Remove();
}
BENCHMARK(BM_StaticInstancesSubmitted)->Unit(benchmark::kMillisecond);
} // namespace
