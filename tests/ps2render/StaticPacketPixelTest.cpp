// The static mesh writer's packets, run through the transform microcode,
// land on the GS model's pixels as the same triangles drawn directly.
#include "Vu1Harness.h"
#include "base/Iff.h"
#include "host/GsTestUtil.h"
#include "lib/GeomWriter.h"
#include "ps2render/PS2MaterialManager.h"
#include "ps2render/PS2RenderManager.h"
#include "ps2render/meshes/StaticMesh.h"
#include "ps2render/meshes/StaticMeshResource.h"
#include "support/PrintCapture.h"
#include "support/ScopedGlobals.h"

namespace
{
// Context 0: no blending, Z test ALWAYS without writes, no texture.
void SetContext()
{
    std::vector<VuQword> b = {VU_Command(COMMAND_SET_CONTEXT_INFO, 2, 3, 1), VU_Command(COMMAND_FINISHED),
                              VU_GifTag(9, false, false, 0, 0, 1, 0xE)};
    b.push_back(VU_AD(REG_ALPHA, 0));
    b.push_back(VU_AD(REG_TEST, gst::TestReg(0, 1, 0, 0, 0, 0, 1)));
    b.push_back(VU_AD(REG_ZBUF, gst::Zbuf(8, 0, true)));
    for (int i = 0; i < 6; ++i)
        b.push_back(VU_AD(GS_TEXFLUSH, 0));
    b.push_back(VU_Qword(0u));
    RunVu(b);
}

// A strip of quads across the screen, each quad split in two triangles;
// MANY of them to need several programs per chunk.
TOOLS_DrawMesh Strip(int quads)
{
    TOOLS_DrawMesh mesh;
    std::string    error;
    EXPECT_TRUE(TOOLS_ParseMaterialLibrary("newmtl Plain\n", mesh.materials, error)) << error;
    for (int q = 0; q <= quads; ++q)
        for (int k = 0; k < 2; ++k)
        {
            TOOLS_DrawVertex v;
            v.p[0] = 4.0f + 56.0f * float(q) / float(quads);
            v.p[1] = k ? 60.0f : 3.0f + float(q % 3);
            v.p[2] = 10.0f;
            v.c[0] = u8(255 - q * 7);
            v.c[1] = u8(q * 11);
            mesh.vertices.push_back(v);
        }
    TOOLS_DrawGroup g;
    for (u32 q = 0; q < u32(quads); ++q)
        g.indices.insert(g.indices.end(), {2 * q, 2 * q + 2, 2 * q + 1, 2 * q + 1, 2 * q + 2, 2 * q + 3});
    mesh.groups.push_back(g);
    mesh.subspaces = {"all"};
    return mesh;
}
} // namespace

TEST_F(Vu1Test, WrittenPacketsDrawTheirTrianglesAsDirectDrawingDoes)
{
    for (int quads : {1, 20})
    {
        const TOOLS_DrawMesh mesh = Strip(quads);

        // Directly: w = 2 through matrix two, so the vertices land where they are.
        gst::SetupDraw();
        gst::Reg(GS_PRIM, gst::kPrimTri | gst::kIip);
        for (size_t i = 0; i < mesh.groups[0].indices.size(); ++i)
        {
            const TOOLS_DrawVertex& v = mesh.vertices[mesh.groups[0].indices[i]];
            gst::Reg(GS_RGBAQ, gst::Rgbaq(v.c[0] * 128u / 255u, v.c[1] * 128u / 255u, v.c[2] * 128u / 255u,
                                          v.c[3] * 128u / 255u, 0.5f));
            gst::Reg(GS_XYZ2, gst::Xyz(v.p[0], v.p[1], u64(v.p[2] * 16)));
        }
        const std::vector<unsigned> direct = gst::Pixels64();

        // Through the written packets (world geometry: prelit colours).
        TOOLS_StaticPackets packets;
        TOOLS_BuildStaticPackets(mesh, true, packets);
        ASSERT_EQ(packets.lists.size(), 1u);
        ASSERT_EQ(packets.lists[0].size(), 1u);
        const TOOLS_StaticChunk& chunk = packets.lists[0][0];
        EXPECT_EQ(chunk.triangles, u32(2 * quads));
        gst::SetupDraw();
        SetContext();
        const float two[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2};
        SetState(0, nullptr, two);
        VU1_ResetTransformCodeStats();
        Feed(packets.buffer.data() + chunk.offset, int(chunk.units * 32));
        const std::vector<unsigned> micro = gst::Pixels64();

        const VuTransformCodeStats& stats = VU1_TransformCodeStats();
        EXPECT_EQ(stats.badCommands, 0u);
        EXPECT_EQ(stats.outputOverruns, 0u);
        EXPECT_EQ(stats.runs, u32((2 * quads + 14) / 15)) << "programs of at most 15 triangles";
        int drawn = 0;
        for (unsigned p : direct)
            drawn += p != 0;
        EXPECT_GT(drawn, 2000);
        EXPECT_EQ(micro, direct) << quads << " quads";
    }
}

// The same strip as a static mesh instance's chain: the render group's list
// run through the host DMA into VIF1 draws what the packets alone draw.
TEST_F(Vu1Test, AnInstancesChainThroughDmaDrawsAsItsPackets)
{
    const TOOLS_DrawMesh mesh = Strip(20);
    TOOLS_StaticOptions  options;
    options.world = true;
    TOOLS_IffNode form;
    std::string   error;
    ASSERT_TRUE(TOOLS_StaticMeshForm(mesh, options, form, error)) << error;
    TOOLS_IffFile file;
    file.roots.push_back(form);
    std::vector<u8> bytes;
    TOOLS_WriteIff(file, bytes);

    PrintCapture          printed;
    CPS2MaterialManager   materials;
    ScopedMaterialManager scopedMaterials(&materials);
    CPS2RenderManager     render;
    ScopedRenderManager   scopedRender(&render);
    g_TransInfo.Setup();
    {
        Iff iff;
        ASSERT_TRUE(iff.open("strip", bytes.data(), int(bytes.size())));
        ASSERT_TRUE(iff.seekForm("MESH"));
        CStaticMeshResource resource;
        resource.m_MeshType = 1;
        resource.Load(&iff, 0, 0);
        ASSERT_EQ(resource.GetNMaterials(), 1);
        CStaticMesh instance(&resource, 0);

        // Vertices land where they are: object = world = clip, screen = 2 x clip.
        matrix4 identity, two;
        identity.Identity();
        two.Identity();
        for (int r = 0; r < 4; ++r)
            two.m[r][r] = 2.0f;
        g_TransInfo.SetClipInfo(identity, two);
        // The view the frustum check sees: the strip well inside it.
        matrix4 w2v = identity;
        w2v.m[3][0] = -32.0f, w2v.m[3][1] = -32.0f, w2v.m[3][2] = 100.0f;
        g_TransInfo.SetW2V(w2v);
        instance.Render(&identity);

        auto* group =
            static_cast<CPS2RenderManager::CPS2Group*>(render.GetGroup(resource.m_pLists[0].m_GlobalMaterial, -1));
        ASSERT_NE(group, nullptr);
        _sceDmaTag *head = nullptr, *tail = nullptr;
        ASSERT_NE(group->Render(&head, &tail), nullptr);
        _sceDmaTag* end = static_cast<_sceDmaTag*>(HOST_ArenaZeroed(sizeof(_sceDmaTag), 16));
        end->id         = DMA_TAG_END;
        tail->addr      = end;

        // The packets alone first, as above (the chain leaves its state on VU1).
        TOOLS_StaticPackets packets;
        TOOLS_BuildStaticPackets(mesh, true, packets);
        gst::SetupDraw();
        SetContext();
        const float m2[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2};
        SetState(0, nullptr, m2);
        const TOOLS_StaticChunk& chunk = packets.lists[0][0];
        Feed(packets.buffer.data() + chunk.offset, int(chunk.units * 32));
        const std::vector<unsigned> direct = gst::Pixels64();

        // Then the chain.
        gst::SetupDraw();
        SetContext();
        VU1_ResetTransformCodeStats();
        sceDmaSend(sceDmaGetChan(SCE_DMA_VIF1), head);
        const std::vector<unsigned> chained = gst::Pixels64();
        const VuTransformCodeStats& stats   = VU1_TransformCodeStats();
        EXPECT_EQ(stats.badCommands, 0u);
        EXPECT_EQ(stats.kicks, u32((2 * 20 + 14) / 15)) << "one kick per program of the chunk";
        HOST_ArenaFree(end);

        int drawn = 0;
        for (unsigned p : direct)
            drawn += p != 0;
        EXPECT_GT(drawn, 2000);
        EXPECT_EQ(chained, direct);
    }
    g_TransInfo.Remove();
}
