// A faded static mesh blends with what lies behind it through the context's
// ALPHA (the instance alpha's FIX), and an opaque draw after it is exactly
// its texture: the written packets' primitive blends, by the source's alpha,
// which an opaque texel (128, as the image writer stores it) under an opaque
// vertex makes the texel itself.
#include "Vu1Harness.h"
#include "host/GsTestUtil.h"
#include "lib/GeomWriter.h"
#include "lib/StaticGeomWriter.h"
#include "ps2render/ContextInfo.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr unsigned FADE_TEXTURE_BLOCK = 512;
constexpr u32      FADE_TEXEL         = 0x801464C8u; // alpha 128 (opaque), b 20, g 100, r 200
constexpr u32      FADE_GROUND        = 0x80285028u; // b 40, g 80, r 40

// One textured quad over the 64 x 64 frame.
TOOLS_DrawMesh FadeQuad(const char* material)
{
    TOOLS_DrawMesh mesh;
    std::string    error;
    EXPECT_TRUE(TOOLS_ParseMaterialLibrary(material, mesh.materials, error)) << error;
    const float corner[4][2] = {{4, 4}, {60, 4}, {4, 60}, {60, 60}};
    for (const auto& c : corner)
    {
        TOOLS_DrawVertex v;
        v.p[0] = c[0], v.p[1] = c[1], v.p[2] = 10.0f;
        v.uv[0] = c[0] / 64.0f, v.uv[1] = c[1] / 64.0f;
        v.c[0] = v.c[1] = v.c[2] = v.c[3] = 255;
        mesh.vertices.push_back(v);
    }
    TOOLS_DrawGroup g;
    g.indices = {0, 1, 2, 2, 1, 3};
    mesh.groups.push_back(g);
    mesh.subspaces = {"all"};
    return mesh;
}

// Context 0 as the material's basic packet leaves it: its pass, the
// uploaded 16 x 16 texture modulated by the vertex colour.
void SetFadeContext(const PS2RenderSettings& s)
{
    std::vector<VuQword> b = {VU_Command(COMMAND_SET_CONTEXT_INFO, 2, 3, 1), VU_Command(COMMAND_FINISHED),
                              VU_GifTag(9, false, false, 0, 0, 1, 0xE)};
    b.push_back(VU_AD(REG_ALPHA, gst::Alpha(s.blendA, s.blendB, s.blendC, s.blendD, s.blendFix)));
    b.push_back(VU_AD(REG_TEST, gst::TestReg(s.alphaTestEnable, 6, 63, 0, 0, 0, 1)));
    b.push_back(VU_AD(REG_ZBUF, gst::Zbuf(8, 0, true)));
    b.push_back(VU_AD(GS_CLAMP_1, u64(s.clampS) | u64(s.clampT) << 2));
    b.push_back(VU_AD(GS_TEXFLUSH, 0));
    b.push_back(VU_AD(GS_TEX1_1, 0));
    b.push_back(VU_AD(GS_TEX0_1, gst::Tex0(FADE_TEXTURE_BLOCK, 1, GS_PSMCT32, 4, 4, 1, 0)));
    b.push_back(VU_AD(GS_TEXFLUSH, 0));
    b.push_back(VU_AD(GS_TEXFLUSH, 0));
    b.push_back(VU_Qword(0u));
    RunVu(b);
}

// The pass the writer gives the mesh's first material's first stage.
PS2RenderSettings WrittenPass(const TOOLS_DrawMesh& mesh)
{
    u8 bytes[10];
    TOOLS_StagePass(mesh.materials.materials[0].stages[0], bytes);
    PS2RenderSettings pass = {};
    std::memcpy(&pass, bytes, sizeof(bytes));
    return pass;
}

int FadeChannel(unsigned pixel, int shift) { return int((pixel >> shift) & 0xFF); }
} // namespace

TEST_F(Vu1Test, AFadedStaticMeshBlendsByItsInstanceAlphaAndAnOpaqueOneIsItsTexture)
{
    const TOOLS_DrawMesh mesh = FadeQuad("newmtl Wood\nmap_Kd Wood.bmp\n");
    TOOLS_StaticPackets  packets;
    TOOLS_BuildStaticPackets(mesh, true, packets);
    ASSERT_EQ(packets.lists.size(), 1u);
    const TOOLS_StaticChunk& chunk = packets.lists[0][0];
    const PS2RenderSettings  pass  = WrittenPass(mesh);
    EXPECT_EQ(pass.blendC, 0) << "the default pass blends by the source's alpha";

    struct Case
    {
        float alpha;
        float share; // of the texel in the result
    };
    // 0.5 twice: a faded draw leaves nothing behind for the next one.
    for (const Case& c : {Case{0.5f, 0.5f}, Case{1.0f, 1.0f}, Case{0.25f, 0.25f}, Case{1.0f, 1.0f}})
    {
        gst::SetupDraw();
        gst::Sprite(0, 0, 64, 64, FADE_GROUND);
        std::vector<u32> texels(16 * 16, FADE_TEXEL);
        gst::Upload(FADE_TEXTURE_BLOCK, 1, GS_PSMCT32, 0, 0, 16, 16, texels.data(), unsigned(texels.size() * 4));
        SetFadeContext(pass);
        const float two[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2};
        SetState(0, nullptr, two);

        // The instance's changes as the static mesh builds them.
        CPS2ContextInfoManager info;
        info.SetRenderSettings(0, pass);
        info.SetZBuffOnOff(0);
        info.SetPunchRef(0, 63);
        info.SetInstanceAlpha(c.alpha);
        std::vector<VuQword> changes(size_t(info.GetMaxPerInstanceDataSize(0) / 16) + 8);
        ASSERT_TRUE(info.SetNContexts(1));
        Feed(changes.data(), info.BuildPerInstanceChanges(changes.data(), 1));
        Feed(packets.buffer.data() + chunk.offset, int(chunk.units * 32));
        EXPECT_EQ(VU1_TransformCodeStats().badCommands, 0u);

        const unsigned outside = gst::Px(1, 1), inside = gst::Px(32, 32);
        EXPECT_EQ(outside & 0xFFFFFF, FADE_GROUND & 0xFFFFFF);
        for (int shift : {0, 8, 16})
        {
            const float want =
                float(FadeChannel(FADE_GROUND, shift)) +
                (float(FadeChannel(FADE_TEXEL, shift)) - float(FadeChannel(FADE_GROUND, shift))) * c.share;
            EXPECT_LE(std::abs(float(FadeChannel(inside, shift)) - want), 1.0f)
                << "alpha " << c.alpha << " channel " << shift << ": " << std::hex << inside;
        }
        if (c.alpha == 1.0f)
        {
            EXPECT_EQ(inside & 0xFFFFFF, FADE_TEXEL & 0xFFFFFF) << "opaque draws are the texel itself";
        }
    }
}

// A material whose stage scrolls its UVs: the writer's runs move the
// vertices' texture coordinates by the resident UV transform, a still
// material's runs do not. The texture is red on its left half, blue on its
// right, repeated; a scroll of half the width swaps what the quad shows.
TEST_F(Vu1Test, AScrollingMaterialsRunsMoveTheirTextureByTheUVTransform)
{
    constexpr u32    RED = 0x800000FFu, BLUE = 0x80FF0000u; // opaque on the GS scale
    std::vector<u32> texels(16 * 16);
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = (i % 16) < 8 ? RED : BLUE;
    for (bool scrolls : {false, true})
    {
        const std::string material =
            std::string("newmtl Flow\nmap_Kd Flow.bmp\nclamp 0 0\n") + (scrolls ? "uv 1 1 2.0 0 1.0 0\n" : "");
        const TOOLS_DrawMesh mesh = FadeQuad(material.c_str());
        TOOLS_StaticPackets  packets;
        TOOLS_BuildStaticPackets(mesh, true, packets);
        ASSERT_EQ(packets.lists.size(), 1u);
        const TOOLS_StaticChunk& chunk = packets.lists[0][0];
        const PS2RenderSettings  pass  = WrittenPass(mesh);

        gst::SetupDraw();
        gst::Upload(FADE_TEXTURE_BLOCK, 1, GS_PSMCT32, 0, 0, 16, 16, texels.data(), unsigned(texels.size() * 4));
        SetFadeContext(pass);
        const float two[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2};
        SetState(0, nullptr, two);
        // Half the texture's width, as the list's UV packet sends it.
        CPS2TransInfoManager info;
        info.m_uvTrans[0] = vector4(0.5f, 0.0f, 0.0f, 0.0f);
        VuQword uv[8];
        Feed(uv, info.BuildUVTransInfoData(uv));
        Feed(packets.buffer.data() + chunk.offset, int(chunk.units * 32));
        EXPECT_EQ(VU1_TransformCodeStats().badCommands, 0u);
        EXPECT_EQ(gst::Px(20, 32) & 0xFFFFFF, (scrolls ? BLUE : RED) & 0xFFFFFF) << scrolls;
        EXPECT_EQ(gst::Px(44, 32) & 0xFFFFFF, (scrolls ? RED : BLUE) & 0xFFFFFF) << scrolls;
    }
}
