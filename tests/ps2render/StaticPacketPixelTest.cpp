// The static mesh writer's packets, run through the transform microcode,
// land on the GS model's pixels as the same triangles drawn directly.
#include "Vu1Harness.h"
#include "host/GsTestUtil.h"
#include "lib/GeomWriter.h"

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
